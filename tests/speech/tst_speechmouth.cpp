/*
 * Checks the speech module's pure mappings from a character's settings to what is spoken and
 * drawn: a phoneme to a mouth shape, a language number to a voice name, an asked pace and pitch to
 * what is used, a gender and pitch to a voice kind, and a typed name to an engine choice. Each
 * check is a data-driven pair, where the _data slot builds named rows and the matching slot
 * fetches one row and compares the result of one free function. The voice settings are
 * default-constructed for every case, with a field set only when the row asks for it, so the
 * defaults themselves are part of what is tested.
 */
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
    void speakingPace_data();
    void speakingPace();
    void speakingPitch_data();
    void speakingPitch();
    void voiceSuitsThePitch_data();
    void voiceSuitsThePitch();
    void engineNames_data();
    void engineNames();
};

void tst_SpeechMouth::phonemeToMouth_data()
{
    QTest::addColumn<QString>("ipa");
    QTest::addColumn<MouthShape>("mouth");

    // An empty phoneme is a pause, and stress or length marks with no sound closed the mouth as
    // well.
    QTest::newRow("pause") << QString() << MouthShape::Closed;
    QTest::newRow("marks only") << QStringLiteral("ˈː") << MouthShape::Closed;
    QTest::newRow("m") << QStringLiteral("m") << MouthShape::Closed;
    QTest::newRow("b") << QStringLiteral("b") << MouthShape::Closed;
    QTest::newRow("p") << QStringLiteral("p") << MouthShape::Closed;
    // f is expected to close the mouth like m, b and p.
    QTest::newRow("f") << QStringLiteral("f") << MouthShape::Closed;
    // Stress and length marks do not change the shape: stressed a and long ɑ both open widest.
    QTest::newRow("stressed a") << QStringLiteral("ˈa") << MouthShape::Wide4;
    QTest::newRow("long ɑ") << QStringLiteral("ɑː") << MouthShape::Wide4;
    QTest::newRow("æ") << QStringLiteral("æ") << MouthShape::Wide4;
    // The rows give each diphthong the shape of its first vowel, e.g. aɪ like a and ˌɔɪ like ɔː.
    QTest::newRow("diphthong aɪ") << QStringLiteral("aɪ") << MouthShape::Wide4;
    QTest::newRow("ɛ") << QStringLiteral("ɛ") << MouthShape::Wide3;
    QTest::newRow("ʌ") << QStringLiteral("ʌ") << MouthShape::Wide3;
    QTest::newRow("schwa") << QStringLiteral("ə") << MouthShape::Wide2;
    QTest::newRow("diphthong eɪ") << QStringLiteral("eɪ") << MouthShape::Wide2;
    QTest::newRow("long i") << QStringLiteral("iː") << MouthShape::Wide1;
    QTest::newRow("ɪ") << QStringLiteral("ɪ") << MouthShape::Wide1;
    QTest::newRow("t") << QStringLiteral("t") << MouthShape::Wide1;
    QTest::newRow("s") << QStringLiteral("s") << MouthShape::Wide1;
    // The aspiration mark leaves k with the same shape as t and s.
    QTest::newRow("aspirated k") << QStringLiteral("kʰ") << MouthShape::Wide1;
    QTest::newRow("diphthong oʊ") << QStringLiteral("oʊ") << MouthShape::Medium;
    QTest::newRow("ɔː") << QStringLiteral("ɔː") << MouthShape::Medium;
    QTest::newRow("secondary stress ɔɪ") << QStringLiteral("ˌɔɪ") << MouthShape::Medium;
    QTest::newRow("long u") << QStringLiteral("uː") << MouthShape::Narrow;
    QTest::newRow("ʊ") << QStringLiteral("ʊ") << MouthShape::Narrow;
    QTest::newRow("w") << QStringLiteral("w") << MouthShape::Narrow;
    QTest::newRow("ʃ") << QStringLiteral("ʃ") << MouthShape::Narrow;
    // The combining nasal tilde leaves ɛ with its plain shape.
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
    QTest::newRow("British English") << 0x0809 << QStringLiteral("en");
    QTest::newRow("German") << 0x0407 << QStringLiteral("de");
    // The table expects 0x0C07 to get the same voice as 0x0407, the language's own.
    QTest::newRow("Austrian German: the language") << 0x0C07 << QStringLiteral("de");
    QTest::newRow("French") << 0x040C << QStringLiteral("fr");
    QTest::newRow("Brazilian Portuguese") << 0x0416 << QStringLiteral("pt-br");
    QTest::newRow("Mexican Spanish") << 0x080A << QStringLiteral("es-419");
    QTest::newRow("Japanese") << 0x0411 << QStringLiteral("ja");
    // Unknown numbers, zero and all bits set get the same voice as US English.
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

void tst_SpeechMouth::speakingPace_data()
{
    QTest::addColumn<int>("asked"); // 0: not asked
    QTest::addColumn<int>("wordsPerMinute");

    // Zero leaves the field unset, giving 160; outside 50 to 400 the asked pace is clamped, so 10
    // gives 50 and 5000 gives 400, while a negative one is treated like not asked.
    QTest::newRow("not asked: unhurried") << 0 << 160;
    QTest::newRow("typical") << 150 << 150;
    QTest::newRow("too slow") << 10 << 50;
    QTest::newRow("too fast") << 5000 << 400;
    QTest::newRow("nonsense") << -3 << 160;
}

void tst_SpeechMouth::speakingPace()
{
    QFETCH(int, asked);
    QFETCH(int, wordsPerMinute);
    speech::SpeechVoice voice;
    // The field is set only when a pace is asked, so the zero row tests the default-constructed
    // value.
    if (asked != 0)
        voice.wordsPerMinute = asked;
    QCOMPARE(speech::speakingWordsPerMinute(voice), wordsPerMinute);
}

void tst_SpeechMouth::speakingPitch_data()
{
    QTest::addColumn<int>("gender");
    // Each list rises, so each pitch must come out strictly higher than the one before it.
    QTest::addColumn<QList<int>>("asked"); // rising
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");

    using G = speech::SpeechVoice::Gender;
    // For unknown gender the low row must stay under 150 Hz and the high row above 149 Hz.
    QTest::newRow("unknown, low") << int(G::Unknown) << QList<int>{1, 50, 64, 82, 130, 149} << 86.0 << 150.0;
    QTest::newRow("unknown, high") << int(G::Unknown) << QList<int>{150, 154, 288, 5000, 65534} << 149.0 << 300.0;
    QTest::newRow("male") << int(G::Male) << QList<int>{1, 40, 66, 82, 99, 100, 110, 140, 150, 200, 288, 65534} << 86.0 << 300.0;
    QTest::newRow("female") << int(G::Female) << QList<int>{30, 100, 150, 154, 170, 288} << 86.0 << 300.0;
    // Characters of both genders keep their order from deep to high.
    QTest::newRow("man then woman then man") << int(G::Unknown) << QList<int>{100, 154, 288} << 86.0 << 300.0;
}

// A higher pitch asked for always sounds higher, whoever asks, and every
// pitch stays in a speaking range, between 86 and 300 Hz.
void tst_SpeechMouth::speakingPitch()
{
    QFETCH(int, gender);
    QFETCH(QList<int>, asked);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    // Starting at zero, the first pitch only has to be positive.
    double previous = 0;
    using G = speech::SpeechVoice::Gender;
    // The mixed row is recognised by its tag, not by its gender column, and alternates Male at
    // even positions and Female at odd ones: 100 male, 154 female, 288 male.
    const bool mixed = QByteArray(QTest::currentDataTag()).startsWith("man then");
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const int hz = asked.at(i);
        speech::SpeechVoice voice;
        voice.gender = mixed ? (i % 2 ? G::Female : G::Male) : G(gender);
        voice.pitchHz = hz;
        // A value is expected whenever a pitch was asked, and none when it was not.
        const std::optional<double> pitch = speech::speakingPitchHz(voice);
        QVERIFY(pitch);
        // Both bounds are strict, so 86 or 300 themselves would fail.
        QVERIFY2(*pitch > previous, qPrintable(QString::number(hz)));
        QVERIFY(*pitch > lowest);
        QVERIFY2(*pitch < highest, qPrintable(QString::number(hz)));
        previous = *pitch;
    }
    // Not asked: the voice's own.
    speech::SpeechVoice voice;
    voice.gender = G(gender);
    QVERIFY(!speech::speakingPitchHz(voice));
}

void tst_SpeechMouth::voiceSuitsThePitch_data()
{
    QTest::addColumn<int>("gender");
    QTest::addColumn<int>("asked"); // 0: nothing asked
    QTest::addColumn<int>("kind");

    using G = speech::SpeechVoice::Gender;
    using K = speech::VoiceKind;
    // The gender chooses the kind except at pitches it does not suit: a man at 288 Hz gets the
    // female kind, a woman at 90 Hz the male one; with no gender the pitch decides, 120 male and
    // 154 female, and with nothing at all the default.
    QTest::newRow("a man") << int(G::Male) << 120 << int(K::Male);
    QTest::newRow("a man, nothing asked") << int(G::Male) << 0 << int(K::Male);
    QTest::newRow("a man at 170 Hz") << int(G::Male) << 170 << int(K::Male);
    QTest::newRow("a man at 288 Hz: the clear voice there") << int(G::Male) << 288 << int(K::Female);
    QTest::newRow("a woman") << int(G::Female) << 200 << int(K::Female);
    QTest::newRow("a woman at 150 Hz") << int(G::Female) << 150 << int(K::Female);
    QTest::newRow("a woman at 90 Hz: the clear voice there") << int(G::Female) << 90 << int(K::Male);
    QTest::newRow("no gender, low") << int(G::Unknown) << 120 << int(K::Male);
    QTest::newRow("no gender, high") << int(G::Unknown) << 154 << int(K::Female);
    QTest::newRow("nothing at all") << int(G::Unknown) << 0 << int(K::Default);
}

// The gender picks the voice, unless the pitch lies where that voice is no
// longer clear.
void tst_SpeechMouth::voiceSuitsThePitch()
{
    QFETCH(int, gender);
    QFETCH(int, asked);
    QFETCH(int, kind);
    speech::SpeechVoice voice;
    voice.gender = speech::SpeechVoice::Gender(gender);
    // Zero leaves the pitch unset.
    if (asked)
        voice.pitchHz = asked;
    QCOMPARE(int(speech::voiceKind(voice)), kind);
}

void tst_SpeechMouth::engineNames_data()
{
    QTest::addColumn<QString>("name");
    // -1 stands for a refused name, since the choice enum's values are compared as ints.
    QTest::addColumn<int>("choice"); // -1: refused

    QTest::newRow("auto") << QStringLiteral("auto") << int(speech::SpeechEngineChoice::Automatic);
    // Surrounding spaces and letter case are ignored.
    QTest::newRow("flite, any case") << QStringLiteral(" Flite ") << int(speech::SpeechEngineChoice::Flite);
    QTest::newRow("espeak-ng") << QStringLiteral("espeak-ng") << int(speech::SpeechEngineChoice::EspeakNg);
    QTest::newRow("unknown") << QStringLiteral("festival") << -1;
    QTest::newRow("empty") << QString() << -1;
}

void tst_SpeechMouth::engineNames()
{
    QFETCH(QString, name);
    QFETCH(int, choice);
    const std::optional<speech::SpeechEngineChoice> parsed = speech::speechEngineChoiceFromName(name);
    // No value becomes -1, so refused and accepted names share one comparison.
    QCOMPARE(parsed ? int(*parsed) : -1, choice);
}

// No application object is created, since the mappings tested need none.
QTEST_APPLESS_MAIN(tst_SpeechMouth)
#include "tst_speechmouth.moc"
