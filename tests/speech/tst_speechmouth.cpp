#include "speech/mouthshapes.h"
#include "speech/speechvoice.h"

#include <QTest>

using speech::MouthShape;

class tst_SpeechMouth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void phonemeToMouth_data();
    void phonemeToMouth();
    void languageToVoice_data();
    void languageToVoice();
    void speedAndPitch_data();
    void speedAndPitch();
};

void tst_SpeechMouth::phonemeToMouth_data()
{
    QTest::addColumn<QString>("ipa");
    QTest::addColumn<MouthShape>("mouth");

    QTest::newRow("pause") << QString() << MouthShape::Closed;
    QTest::newRow("marks only") << QStringLiteral("ˈː") << MouthShape::Closed;
    QTest::newRow("m") << QStringLiteral("m") << MouthShape::Closed;
    QTest::newRow("b") << QStringLiteral("b") << MouthShape::Closed;
    QTest::newRow("p") << QStringLiteral("p") << MouthShape::Closed;
    QTest::newRow("f") << QStringLiteral("f") << MouthShape::Closed;
    QTest::newRow("stressed a") << QStringLiteral("ˈa") << MouthShape::Wide4;
    QTest::newRow("long ɑ") << QStringLiteral("ɑː") << MouthShape::Wide4;
    QTest::newRow("æ") << QStringLiteral("æ") << MouthShape::Wide4;
    QTest::newRow("diphthong aɪ") << QStringLiteral("aɪ") << MouthShape::Wide4;
    QTest::newRow("ɛ") << QStringLiteral("ɛ") << MouthShape::Wide3;
    QTest::newRow("ʌ") << QStringLiteral("ʌ") << MouthShape::Wide3;
    QTest::newRow("schwa") << QStringLiteral("ə") << MouthShape::Wide2;
    QTest::newRow("diphthong eɪ") << QStringLiteral("eɪ") << MouthShape::Wide2;
    QTest::newRow("long i") << QStringLiteral("iː") << MouthShape::Wide1;
    QTest::newRow("ɪ") << QStringLiteral("ɪ") << MouthShape::Wide1;
    QTest::newRow("t") << QStringLiteral("t") << MouthShape::Wide1;
    QTest::newRow("s") << QStringLiteral("s") << MouthShape::Wide1;
    QTest::newRow("aspirated k") << QStringLiteral("kʰ") << MouthShape::Wide1;
    QTest::newRow("diphthong oʊ") << QStringLiteral("oʊ") << MouthShape::Medium;
    QTest::newRow("ɔː") << QStringLiteral("ɔː") << MouthShape::Medium;
    QTest::newRow("secondary stress ɔɪ") << QStringLiteral("ˌɔɪ") << MouthShape::Medium;
    QTest::newRow("long u") << QStringLiteral("uː") << MouthShape::Narrow;
    QTest::newRow("ʊ") << QStringLiteral("ʊ") << MouthShape::Narrow;
    QTest::newRow("w") << QStringLiteral("w") << MouthShape::Narrow;
    QTest::newRow("ʃ") << QStringLiteral("ʃ") << MouthShape::Narrow;
    QTest::newRow("nasal ɛ̃") << QStringLiteral("ɛ̃") << MouthShape::Wide3;
}

void tst_SpeechMouth::phonemeToMouth()
{
    QFETCH(QString, ipa);
    QFETCH(MouthShape, mouth);
    QCOMPARE(speech::mouthShapeForPhoneme(ipa), mouth);
}

void tst_SpeechMouth::languageToVoice_data()
{
    QTest::addColumn<int>("languageId");
    QTest::addColumn<QString>("voice");

    QTest::newRow("US English") << 0x0409 << QStringLiteral("en-us");
    QTest::newRow("British English") << 0x0809 << QStringLiteral("en-gb");
    QTest::newRow("German") << 0x0407 << QStringLiteral("de");
    QTest::newRow("Austrian German: the language") << 0x0C07 << QStringLiteral("de");
    QTest::newRow("French") << 0x040C << QStringLiteral("fr-fr");
    QTest::newRow("Brazilian Portuguese") << 0x0416 << QStringLiteral("pt-br");
    QTest::newRow("Mexican Spanish") << 0x080A << QStringLiteral("es-419");
    QTest::newRow("Japanese") << 0x0411 << QStringLiteral("ja");
    QTest::newRow("Breton: unknown") << 0x047E << QStringLiteral("en-us");
    QTest::newRow("neutral") << 0x0000 << QStringLiteral("en-us");
    QTest::newRow("all bits") << 0xFFFF << QStringLiteral("en-us");
}

void tst_SpeechMouth::languageToVoice()
{
    QFETCH(int, languageId);
    QFETCH(QString, voice);
    QCOMPARE(speech::espeakVoiceName(quint16(languageId)), voice);
}

void tst_SpeechMouth::speedAndPitch_data()
{
    QTest::addColumn<uint>("speed");
    QTest::addColumn<int>("pitch");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("espeakPitch");

    QTest::newRow("not set") << uint(speech::SpeechVoice::DefaultSpeed)
                             << int(speech::SpeechVoice::DefaultPitch) << 175 << 50;
    QTest::newRow("typical") << 150u << 120 << 150 << 50;
    QTest::newRow("octave up") << 210u << 240 << 210 << 99;
    QTest::newRow("octave down") << 110u << 60 << 110 << 0;
    QTest::newRow("too slow, too low") << 10u << 1 << 80 << 0;
    QTest::newRow("too fast, too high") << 5000u << 0xFFFE << 450 << 99;
}

void tst_SpeechMouth::speedAndPitch()
{
    QFETCH(uint, speed);
    QFETCH(int, pitch);
    QFETCH(int, rate);
    QFETCH(int, espeakPitch);
    QCOMPARE(speech::espeakRate(speed), rate);
    QCOMPARE(speech::espeakPitch(quint16(pitch)), espeakPitch);
}

QTEST_APPLESS_MAIN(tst_SpeechMouth)
#include "tst_speechmouth.moc"
