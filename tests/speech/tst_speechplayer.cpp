/*
 * Checks that synthesis and playback of speech keep their promises: word and mouth events in step
 * with the audio, voice choice by language, gender and pitch, and heard pitch and pace. Data rows
 * usually run once per engine through addEngineRows, and useEngine sets a process-wide engine
 * choice that init puts back to Automatic before each test. Tests of synthesis alone call
 * SpeechSynthesizer::synthesizeNow and inspect the utterance it returns. Player tests build a
 * CapturedPlayer and move its capture's clock by hand (setElapsedUSecs, then tick) or let it run
 * freely, observing the player's signals. settle drains outstanding requests before a player goes
 * away.
 */
#include "speech/speechmeasure.h"
#include "speech/speechoutput.h"
#include "speech/speechplayer.h"
#include "speech/speechsynthesizer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace speech;

namespace {

// A player whose output the test holds: the capture keeps what would be heard.
struct CapturedPlayer
{
    // Raw pointer to the capture; the player owns it, so it is valid only while player is alive.
    CaptureSpeechOutput *output;
    std::unique_ptr<SpeechPlayer> player;

    CapturedPlayer()
    {
        auto capture = std::make_unique<CaptureSpeechOutput>();
        // Taken before the move below: afterwards capture is null and only the player holds the
        // object.
        output = capture.get();
        player = std::make_unique<SpeechPlayer>(std::move(capture));
    }
};

// Keeps only word events, in their original order; an empty input gives an empty result. Event
// lists can also hold other kinds, such as the mouth changes a player reports.
QVector<SpeechEvent> wordsOf(const QVector<SpeechEvent> &events)
{
    QVector<SpeechEvent> words;
    for (const SpeechEvent &event : events) {
        if (event.kind == SpeechEvent::Kind::Word)
            words.append(event);
    }
    return words;
}

// Lets every request made so far leave the synthesizer and its results
// reach this thread.
void settle()
{
    (void)SpeechSynthesizer::synthesizeNow(QString(), SpeechVoice{});
    // Delivers what is already queued for this thread once; anything posted after this returns
    // waits for a later event-loop pass.
    QCoreApplication::processEvents();
}

// Both engines, as rows of the tests that must hold for each.
struct EngineRow
{
    // Prefix of the row name, e.g. "flite: sentence".
    const char *tag;
    // Stored as an int in each row's first column and turned back into the enumeration by
    // useEngine.
    SpeechEngineChoice choice;
};
// Two entries, so each addEngineRows call adds two rows.
constexpr EngineRow Engines[] = {
    {"flite", SpeechEngineChoice::Flite},
    {"espeak-ng", SpeechEngineChoice::EspeakNg},
};

// Rows "<engine>: <case>" for every engine, with the engine in the first column.
template <typename... Values>
void addEngineRows(const char *name, Values &&...values)
{
    // The fold streams the engine first, then the values in the order given. The data function
    // must therefore declare an int "engine" column first, followed by columns matching the
    // values' types in that order.
    for (const EngineRow &engine : Engines) {
        (QTest::addRow("%s: %s", engine.tag, name) << int(engine.choice) << ... << values);
    }
}

// The engine a row asks for, for every request until the next row.
void useEngine(int choice)
{
    // The choice persists in SpeechSynthesizer beyond the row, which is why init resets it.
    SpeechSynthesizer::setEngineChoice(SpeechEngineChoice(choice));
}

// Long enough to still be playing after half a second. Other tests also repeat it to build minutes
// of speech.
const QString LongText = QStringLiteral(
    "This sentence is long enough that it is still being spoken when the player "
    "is told to stop, and then it goes on a little longer for good measure.");

} // namespace

// Qt Test runs each private slot as a test, feeding a slot from its _data slot row by row, and
// calls init before every test function.
class tst_SpeechPlayer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void wordsCoverTextInOrder_data();
    void wordsCoverTextInOrder();
    void languageFallsBack_data();
    void languageFallsBack();
    void englishVoiceByGenderAndPitch_data();
    void englishVoiceByGenderAndPitch();
    void pitchFollowsTheVoice_data();
    void pitchFollowsTheVoice();
    void paceFollowsTheVoice_data();
    void paceFollowsTheVoice();
    void hostileText_data();
    void hostileText();
    void hundredThousandCharacters_data();
    void hundredThousandCharacters();
    void captureHearsTimeline();
    void emptyText();
    void twoUtterancesInOrder();
    void stopWhileSpeaking();
    void destroyWhileSynthesizing();
    void longTextWaitsForPlayback();
    void noSoundDevice_data();
    void noSoundDevice();
    void startsOnlyWhenItStaysAhead_data();
    void startsOnlyWhenItStaysAhead();
};

void tst_SpeechPlayer::init()
{
    // Without this, a Flite or espeak-ng row from the previous test function would decide the
    // engine for tests that set none.
    useEngine(int(SpeechEngineChoice::Automatic));
}

void tst_SpeechPlayer::initTestCase()
{
    // Fails the whole run at once if Flite is not among the engine names, since many rows and
    // expected voice names depend on it.
    QVERIFY2(SpeechSynthesizer::engineNames().contains(QLatin1String("flite")), "Flite cannot speak");
    const binary::ErrorOr<void> engines = SpeechSynthesizer::engineStatus();
    // Any engine reporting a problem stops the run here, and its message is shown.
    QVERIFY2(engines.hasValue(), qPrintable(engines.errorMessage()));
}

void tst_SpeechPlayer::wordsCoverTextInOrder_data()
{
    // The engine column must come first to match what addEngineRows streams.
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");

    addEngineRows("sentence", QStringLiteral("The quick brown fox jumps over the lazy dog."),
                  QStringList{"The", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog"});
    addEngineRows("two sentences", QStringLiteral("Stop here. Then go on!"),
                  QStringList{"Stop", "here", "Then", "go", "on"});
    // The emoji takes two UTF-16 units, so "naïve" is expected at offset 3, not 2. Event offsets
    // must therefore count QString units, as indexOf does below.
    addEngineRows("accents after an emoji", QStringLiteral("\U0001F600 naïve café, Größe"),
                  QStringList{"naïve", "café", "Größe"});
    // Plain text: markup and phoneme brackets are read, not obeyed.
    addEngineRows("markup is spoken", QStringLiteral("<break time=\"5s\"/> hello"),
                  QStringList{"break", "time", "hello"});
    addEngineRows("phoneme brackets are spoken", QStringLiteral("[[dZ'Im]] hello"),
                  QStringList{"hello"});
    // Letters and digits of scripts the voice does not read are passed over
    // (some send a synthesizer astray); the words around them stay in place.
    addEngineRows("foreign scripts", QStringLiteral("2'\uD55C \u0DE7 ok then"),
                  QStringList{"ok", "then"});
    // The literal is split so that \x01 stays a single escape; written together, the hex digits
    // "10" would be read into the escape.
    addEngineRows("control characters", QStringLiteral("one\x01" "10S two"),
                  QStringList{"one", "two"});
}

void tst_SpeechPlayer::wordsCoverTextInOrder()
{
    QFETCH(int, engine);
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    useEngine(engine);

    // Synthesizes the whole text synchronously, giving all samples and events at once.
    const SpeechUtterance utterance = SpeechSynthesizer::synthesizeNow(text, SpeechVoice{});
    QVERIFY(!utterance.samples.isEmpty());
    QVERIFY(utterance.sampleRate > 0);

    // Only word events are checked against the expected words; the loop below still checks sample
    // order over every kind.
    const QVector<SpeechEvent> events = wordsOf(utterance.events);
    // Starts at -1 so that a first word at offset 0 passes the non-decreasing check.
    int lastOffset = -1;
    qint64 lastSample = -1;
    for (const SpeechEvent &event : utterance.events) {
        QVERIFY(event.sample >= lastSample);
        // An event may sit exactly at the end of the samples, but not beyond.
        QVERIFY(event.sample <= utterance.samples.size());
        lastSample = event.sample;
    }
    for (const SpeechEvent &event : events) {
        QVERIFY(event.offset >= lastOffset);
        QVERIFY(event.length > 0);
        // Every word must lie wholly inside the text, counted in QString units.
        QVERIFY(event.offset + event.length <= text.size());
        lastOffset = event.offset;
    }
    // Each expected word is announced where it stands in the text, in order.
    qsizetype from = 0;
    // next only ever moves forward, so the expected words must be announced in text order. Extra
    // events, such as "5s" in the markup row, are skipped.
    qsizetype next = 0;
    for (const QString &word : words) {
        // Searching from just past the previous match makes repeated words map to successive
        // places. For "Stop here. Then go on!" the expected offsets are 0, 5, 11, 16 and 19.
        from = text.indexOf(word, from);
        QVERIFY(from >= 0);
        // Finds the first remaining word event that starts exactly where the expected word stands.
        while (next < events.size() && events[next].offset != from)
            ++next;
        QVERIFY2(next < events.size(), qPrintable(word));
        // The length must be the word alone: "dog." must be reported as 3, without the full stop.
        QCOMPARE(events[next].length, word.size());
        from += word.size();
    }
}

void tst_SpeechPlayer::languageFallsBack_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("languageId");
    QTest::addColumn<int>("gender");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("voice");

    using G = SpeechVoice::Gender;
    // Engine choices are stored as ints, like the engine column of addEngineRows.
    const int automatic = int(SpeechEngineChoice::Automatic);
    const int flite = int(SpeechEngineChoice::Flite);
    const int espeak = int(SpeechEngineChoice::EspeakNg);
    // Columns: engine choice, language id, gender, requested name (empty when none is asked), and
    // the voiceName the utterance must report.
    QTest::newRow("US English") << automatic << 1033 << int(G::Unknown) << QString() << QStringLiteral("cmu_us_slt");
    QTest::newRow("British English") << automatic << 0x0809 << int(G::Unknown) << QString() << QStringLiteral("cmu_us_slt");
    QTest::newRow("English, female") << automatic << 1033 << int(G::Female) << QString() << QStringLiteral("cmu_us_slt");
    QTest::newRow("English, male") << automatic << 1033 << int(G::Male) << QString() << QStringLiteral("cmu_us_kal16");
    QTest::newRow("a Flite voice by name") << automatic << 1033 << int(G::Unknown) << QStringLiteral("cmu_us_kal16") << QStringLiteral("cmu_us_kal16");
    QTest::newRow("German") << automatic << 1031 << int(G::Unknown) << QString() << QStringLiteral("de");
    // Expects the de voice even though Flite and a man are asked for.
    QTest::newRow("German, Flite asked for") << flite << 1031 << int(G::Male) << QString() << QStringLiteral("de");
    QTest::newRow("German, female") << automatic << 1031 << int(G::Female) << QString() << QStringLiteral("de+f3");
    // A language id with no voice of its own is expected to give en-us.
    QTest::newRow("unknown language") << automatic << 0x047E << int(G::Unknown) << QString() << QStringLiteral("en-us");
    QTest::newRow("English, espeak-ng asked for") << espeak << 1033 << int(G::Unknown) << QString() << QStringLiteral("en-us");
    QTest::newRow("a Flite voice by name, espeak-ng asked for") << espeak << 1033 << int(G::Unknown) << QStringLiteral("cmu_us_awb") << QStringLiteral("en-us");
    // An unknown name with Automatic gives en-us rather than the voice of the US English row.
    QTest::newRow("a voice nobody has") << automatic << 1033 << int(G::Unknown) << QStringLiteral("cmu_us_nobody") << QStringLiteral("en-us");
    // The part after "+" in the requested name is expected on the fallback voice.
    QTest::newRow("an espeak-ng voice it does not have") << espeak << 1033 << int(G::Unknown) << QStringLiteral("xx-nowhere+f3") << QStringLiteral("en-us+f3");
    QTest::newRow("British English, espeak-ng asked for") << espeak << 0x0809 << int(G::Unknown) << QString() << QStringLiteral("en");
    QTest::newRow("British English, female, espeak-ng asked for") << espeak << 0x0809 << int(G::Female) << QString() << QStringLiteral("en+f3");
    QTest::newRow("Australian English, espeak-ng asked for") << espeak << 0x0C09 << int(G::Unknown) << QString() << QStringLiteral("en");
    QTest::newRow("French") << automatic << 0x040C << int(G::Unknown) << QString() << QStringLiteral("fr");
    QTest::newRow("Canadian French") << automatic << 0x0C0C << int(G::Unknown) << QString() << QStringLiteral("fr");
    QTest::newRow("Belgian French") << automatic << 0x080C << int(G::Unknown) << QString() << QStringLiteral("fr-be");
    QTest::newRow("Brazilian Portuguese") << automatic << 0x0416 << int(G::Unknown) << QString() << QStringLiteral("pt-br");
    QTest::newRow("Mexican Spanish") << automatic << 0x080A << int(G::Unknown) << QString() << QStringLiteral("es-419");
    QTest::newRow("Cantonese") << automatic << 0x0C04 << int(G::Unknown) << QString() << QStringLiteral("yue");
    QTest::newRow("Serbian") << automatic << 0x081A << int(G::Unknown) << QString() << QStringLiteral("sr");
}

void tst_SpeechPlayer::languageFallsBack()
{
    QFETCH(int, engine);
    QFETCH(int, languageId);
    QFETCH(int, gender);
    QFETCH(QString, name);
    QFETCH(QString, voice);
    useEngine(engine);

    SpeechVoice settings;
    // The id column is an int; every id in the rows fits in 16 bits.
    settings.languageId = quint16(languageId);
    settings.gender = SpeechVoice::Gender(gender);
    settings.name = name;
    const SpeechUtterance utterance =
        SpeechSynthesizer::synthesizeNow(QStringLiteral("Hello world"), settings);
    QCOMPARE(utterance.voiceName, voice);
    // Two words for "Hello world" shows that every fallback voice can still speak the text.
    QCOMPARE(wordsOf(utterance.events).size(), 2);
    QVERIFY(!utterance.samples.isEmpty());
}

void tst_SpeechPlayer::englishVoiceByGenderAndPitch_data()
{
    QTest::addColumn<int>("gender");
    QTest::addColumn<int>("pitch"); // 0: nothing asked
    QTest::addColumn<QString>("voice");

    using G = SpeechVoice::Gender;
    const QString woman = QStringLiteral("cmu_us_slt");
    const QString man = QStringLiteral("cmu_us_kal16");
    QTest::newRow("nothing asked") << int(G::Unknown) << 0 << woman;
    QTest::newRow("deep") << int(G::Unknown) << 50 << man;
    QTest::newRow("middle") << int(G::Unknown) << 130 << man;
    // With no gender, 130 Hz gives the man's voice and 150 Hz the woman's, so the switch lies
    // above 130 and at or below 150.
    QTest::newRow("from 150 Hz up") << int(G::Unknown) << 150 << woman;
    QTest::newRow("high") << int(G::Unknown) << 288 << woman;
    QTest::newRow("a woman") << int(G::Female) << 0 << woman;
    // Pitched where the other voice stays clear, a character speaks with it.
    QTest::newRow("a deep woman") << int(G::Female) << 90 << man;
    QTest::newRow("a man") << int(G::Male) << 0 << man;
    QTest::newRow("a deep man") << int(G::Male) << 50 << man;
    QTest::newRow("a man at his own pitch") << int(G::Male) << 100 << man;
    // Asking for a pitch beyond the man's voice moves even a man to the woman's voice.
    QTest::newRow("a high man") << int(G::Male) << 288 << woman;
}

// English speaks with Flite's clearest voices, one for each gender, whatever
// pitch is asked of them.
void tst_SpeechPlayer::englishVoiceByGenderAndPitch()
{
    QFETCH(int, gender);
    QFETCH(int, pitch);
    QFETCH(QString, voice);
    useEngine(int(SpeechEngineChoice::Flite));

    SpeechVoice settings;
    settings.gender = SpeechVoice::Gender(gender);
    // A 0 in the row leaves pitchHz at its default.
    if (pitch)
        settings.pitchHz = pitch;
    const SpeechUtterance utterance =
        SpeechSynthesizer::synthesizeNow(QStringLiteral("Hello world"), settings);
    // Only the chosen voice is checked here; how the pitch sounds is checked in
    // pitchFollowsTheVoice.
    QCOMPARE(utterance.voiceName, voice);
}

// One fixed sentence, so differences in heard pitch come from the voice settings and not from the
// words.
const QString MeasuredSentence =
    QStringLiteral("Which command shows the routing table on a busy server in the office?");
// Pace varies with the words, so it is taken over several sentences.
// Questions as the quiz reads them: a pace counts their pauses at commas and
// between sentences, as a listener does.
const QStringList PacedSentences = {
    QStringLiteral("A user cannot print. The printer is on, and other users can print to it. What should you check first?"),
    QStringLiteral("Your company keeps its records on one server. The manager wants a copy every night, kept for a month. Which backup plan fits?"),
    QStringLiteral("Users who forget their password call the help desk. How can they reset it themselves, safely and quickly?"),
};

void tst_SpeechPlayer::pitchFollowsTheVoice_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QList<int>>("genders");
    QTest::addColumn<QList<int>>("pitches"); // rising

    const int unknown = int(SpeechVoice::Gender::Unknown);
    const int female = int(SpeechVoice::Gender::Female);
    const int male = int(SpeechVoice::Gender::Male);
    // From a deep wizard's voice to a cherub's.
    addEngineRows("deep to high", QList<int>{unknown, unknown, unknown, unknown},
                  QList<int>{50, 130, 154, 288});
    // Genders and pitches are paired by index, so both lists in a row must be the same length.
    addEngineRows("men", QList<int>{male, male, male, male, male, male},
                  QList<int>{40, 82, 100, 110, 140, 288});
    addEngineRows("women", QList<int>{female, female, female}, QList<int>{90, 170, 260});
}

// A higher pitch asked for is heard higher, every voice stays in a speaking
// range, a woman's voice above about 150 Hz and a man's below 190 Hz.
void tst_SpeechPlayer::pitchFollowsTheVoice()
{
    QFETCH(int, engine);
    QFETCH(QList<int>, genders);
    QFETCH(QList<int>, pitches);
    useEngine(engine);

    // Starting at 0 lets the first voice pass the rising check; each later voice must be heard
    // strictly higher than the one before.
    double previous = 0;
    for (qsizetype i = 0; i < pitches.size(); ++i) {
        SpeechVoice voice;
        voice.gender = SpeechVoice::Gender(genders[i]);
        voice.pitchHz = pitches[i];
        const SpeechUtterance utterance = SpeechSynthesizer::synthesizeNow(MeasuredSentence, voice);
        // Measured from the samples themselves, so the check covers what is actually produced, not
        // what was asked for.
        const double heard = medianPitchHz(utterance.samples, utterance.sampleRate);
        const QByteArray what = QStringLiteral("%1 Hz asked, %2 Hz heard from %3")
                                    .arg(pitches[i]).arg(heard).arg(utterance.voiceName).toUtf8();
        // The whole range applies to every voice, whatever its gender.
        QVERIFY2(heard >= 75 && heard <= 310, what.constData());
        QVERIFY2(heard > previous, what.constData());
        // The gender bounds follow voiceKind of the asked voice. A kind other than Female or Male
        // gets only the range and rising checks.
        if (voiceKind(voice) == VoiceKind::Female)
            QVERIFY2(heard > 145, what.constData());
        if (voiceKind(voice) == VoiceKind::Male)
            QVERIFY2(heard < 190, what.constData());
        previous = heard;
    }
}

void tst_SpeechPlayer::paceFollowsTheVoice_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<int>("gender");
    QTest::addColumn<int>("asked"); // 0: nothing asked
    QTest::addColumn<int>("expected");

    const int unknown = int(SpeechVoice::Gender::Unknown);
    const int male = int(SpeechVoice::Gender::Male);
    // With nothing asked, both genders are expected at 160 words a minute.
    addEngineRows("nothing asked", unknown, 0, 160);
    addEngineRows("a man, nothing asked", male, 0, 160);
    addEngineRows("slowest", unknown, 50, 50);
    addEngineRows("slow", male, 90, 90);
    addEngineRows("brisk", unknown, 220, 220);
    addEngineRows("fastest", male, 400, 400);
}

// Words a minute as heard lie within a tenth of what the voice asks for.
void tst_SpeechPlayer::paceFollowsTheVoice()
{
    QFETCH(int, engine);
    QFETCH(int, gender);
    QFETCH(int, asked);
    QFETCH(int, expected);
    useEngine(engine);

    SpeechVoice voice;
    voice.gender = SpeechVoice::Gender(gender);
    // A 0 in the row leaves wordsPerMinute at its default.
    if (asked)
        voice.wordsPerMinute = asked;
    double heard = 0;
    QString voiceName;
    for (const QString &sentence : PacedSentences) {
        const SpeechUtterance utterance = SpeechSynthesizer::synthesizeNow(sentence, voice);
        // Adding each sentence's share gives the mean over the three. For example, 150, 160 and
        // 170 give 160.
        heard += wordsPerMinute(utterance) / PacedSentences.size();
        voiceName = utterance.voiceName;
    }
    // Within a tenth either way; for 160 that is 144 to 176.
    QVERIFY2(heard >= expected * 0.9 && heard <= expected * 1.1,
             qPrintable(QStringLiteral("%1 words a minute from %2").arg(heard).arg(voiceName)));
}

void tst_SpeechPlayer::hostileText_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("gender");

    QString everyScript;
    // Samples every 97th code point from 0x20 up to 0x30000, about two thousand candidates, and
    // keeps the printable ones. Each is followed by a space so it stands as its own token. Points
    // above 0xFFFF become surrogate pairs in the QString.
    for (char32_t c = 0x20; c < 0x30000; c += 97) {
        if (QChar::isPrint(c))
            everyScript += QString::fromUcs4(&c, 1) + u' ';
    }
    QString controls;
    // Every code below 0x20, NUL included, is followed by "x " so that each lands inside a token.
    for (char16_t c = 0; c < 0x20; ++c)
        controls += QChar(c) + QStringLiteral("x ");
    // The final "end" leaves one ordinary word after all the odd characters.
    controls += QChar(0x7F) + QStringLiteral(" \u200B\u200E\u202E\uFEFF end");

    // Each engine's voice for a woman and its voice for a man.
    const auto addRows = [](const char *name, const QString &text) {
        // The female row keeps the plain name; its male twin gets ", a man". Each text therefore
        // yields four rows, two engines by two genders.
        addEngineRows(name, text, int(SpeechVoice::Gender::Female));
        addEngineRows(QByteArray(name).append(", a man").constData(), text, int(SpeechVoice::Gender::Male));
    };
    addRows("empty", QString());
    addRows("blanks", QStringLiteral(" \t\n  "));
    addRows("only punctuation", QStringLiteral("?!... ,;:-- \"'()"));
    addRows("every script", everyScript);
    addRows("control characters", controls);
    // The 'a' between the two halves keeps them from forming a pair, so both stay unpaired
    // surrogates.
    addRows("lone surrogates", QString(QChar(0xD800)) + QStringLiteral("a") + QChar(0xDC00) + QStringLiteral(" b"));
    addRows("ssml", QStringLiteral("<?xml version=\"1.0\"?><speak><prosody rate=\"x-slow\" "
                                  "pitch=\"+900%\">slow</prosody><audio src=\"/dev/zero\"/></speak>"));
    addRows("engine commands", QStringLiteral("\\!rate=5\\ [[ (( \x1b[0m %s%n %% $HOME"));
    // A single token far longer than any real word.
    addRows("a word of three hundred letters", QString(300, u'q'));
    // Sixty nines with a fraction and an exponent far beyond what a double holds.
    addRows("huge number", QString(60, u'9') + QStringLiteral(".5e999"));
}

// Nothing in a text crashes or hangs an engine: what can be spoken is, each
// word announced within the text, and the rest is passed over.
void tst_SpeechPlayer::hostileText()
{
    QFETCH(int, engine);
    QFETCH(QString, text);
    QFETCH(int, gender);
    useEngine(engine);

    SpeechVoice voice;
    voice.gender = SpeechVoice::Gender(gender);
    const SpeechUtterance utterance = SpeechSynthesizer::synthesizeNow(text, voice);
    QVERIFY(utterance.sampleRate > 0);
    // Starts at 0, so a negative sample position also fails.
    qint64 lastSample = 0;
    for (const SpeechEvent &event : utterance.events) {
        QVERIFY(event.sample >= lastSample);
        QVERIFY(event.sample <= utterance.samples.size());
        lastSample = event.sample;
        // Only word events carry text positions. For the empty text any word event would fail the
        // bound below, so none may appear.
        if (event.kind == SpeechEvent::Kind::Word) {
            QVERIFY(event.offset >= 0);
            QVERIFY(event.length > 0);
            QVERIFY(event.offset + event.length <= text.size());
        }
    }
}

void tst_SpeechPlayer::hundredThousandCharacters_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("text");

    QString prose;
    // Whole copies of LongText are appended until there are at least 100,000 units; left then cuts
    // to exactly that, possibly mid-word.
    while (prose.size() < 100'000)
        prose += LongText + u' ';
    addEngineRows("prose", prose.left(100'000));
    addEngineRows("one long word", QString(100'000, u'a'));
    addEngineRows("digits", QString(100'000, u'7'));
}

// A text of any length starts soon and takes bounded memory: synthesis
// stays a bounded stretch ahead of what is heard, and stops with the player.
void tst_SpeechPlayer::hundredThousandCharacters()
{
    QFETCH(int, engine);
    QFETCH(QString, text);
    useEngine(engine);

    // p is destroyed at the end of each row, after settle below.
    CapturedPlayer p;
    QSignalSpy words(p.player.get(), &SpeechPlayer::wordStarted);
    p.player->speak(text);
    // A non-zero rate shows that the first audio has reached the capture.
    QTRY_VERIFY_WITH_TIMEOUT(p.output->sampleRate() > 0, 20000);
    // Waits for more than one second of samples before moving the clock.
    QTRY_VERIFY_WITH_TIMEOUT(p.output->samples().size() > p.output->sampleRate(), 20000);
    // Tells the player one second has been heard, so it may make more beyond that.
    p.output->setElapsedUSecs(1'000'000);
    p.player->tick();
    // Gives synthesis time to run ahead; the check below bounds how far it went.
    QTest::qWait(200);
    // Less than two minutes of audio while only one second has been heard shows that synthesis is
    // held back. The product is taken in qint64 to compare with the sample count.
    QVERIFY(p.output->samples().size() < qint64(p.output->sampleRate()) * 120);
    p.player->stop();
    QVERIFY(!p.player->isSpeaking());
    // Lets requests still in flight drain before the player is destroyed and the next row begins.
    settle();
}

void tst_SpeechPlayer::captureHearsTimeline()
{
    CapturedPlayer p;
    QSignalSpy words(p.player.get(), &SpeechPlayer::wordStarted);
    QSignalSpy mouths(p.player.get(), &SpeechPlayer::mouthChanged);
    QSignalSpy finished(p.player.get(), &SpeechPlayer::finished);
    const quint64 id = p.player->speak(QStringLiteral("Mama sees a wide blue moon."));

    // The clock stands still: all the audio arrives, but nothing after the
    // start is announced and the text does not end.
    settle();
    const qsizetype total = p.output->samples().size();
    const int rate = p.output->sampleRate();
    QVERIFY(total > 0);
    QVERIFY(rate > 0);
    for (const SpeechEvent &event : p.output->events())
        QCOMPARE(event.sample, 0);

    // Half way: the events up to that point, none beyond.
    const qint64 half = SpeechUtterance::usecsForSamples(total, rate) / 2;
    const qint64 heard = SpeechUtterance::samplesForUSecs(half, rate);
    p.output->setElapsedUSecs(half);
    p.player->tick();
    // Events are counted as the capture has received them by the half-way tick.
    const qsizetype atHalf = p.output->events().size();
    QVERIFY(atHalf > 0);
    QCOMPARE(finished.size(), 0);
    QVERIFY(p.player->isSpeaking());

    // To the end: the whole timeline in order, the mouth closed, finished once.
    p.output->setElapsedUSecs(SpeechUtterance::usecsForSamples(total, rate));
    QTRY_COMPARE(finished.size(), 1);
    // finished carries the id that speak returned.
    QCOMPARE(finished.at(0).at(0).toULongLong(), id);
    const QVector<SpeechEvent> events = p.output->events();
    QVERIFY(events.size() > atHalf);
    for (qsizetype i = 0; i < events.size(); ++i) {
        // Exactly the first atHalf events lie at or before the half-way sample: the half-way tick
        // released all of those and nothing beyond.
        QCOMPARE(events[i].sample <= heard, i < atHalf);
        QVERIFY(events[i].sample <= total);
        if (i > 0)
            QVERIFY(events[i].sample >= events[i - 1].sample);
    }
    // "Mama sees a wide blue moon." has six words.
    QCOMPARE(words.size(), 6);
    // Every captured event is either a word or a mouth change, each emitting one signal.
    QCOMPARE(mouths.size() + words.size(), events.size());
    QCOMPARE(mouths.constLast().at(0).value<MouthShape>(), MouthShape::Closed);
    // No samples arrive after settle, confirming the capture already held the whole text.
    QCOMPARE(p.output->samples().size(), total);
    // One text begins and ends the output exactly once.
    QCOMPARE(p.output->begun(), 1);
    QCOMPARE(p.output->ended(), 1);
    QVERIFY(!p.player->isSpeaking());
}

void tst_SpeechPlayer::emptyText()
{
    CapturedPlayer p;
    QSignalSpy started(p.player.get(), &SpeechPlayer::started);
    QSignalSpy words(p.player.get(), &SpeechPlayer::wordStarted);
    QSignalSpy finished(p.player.get(), &SpeechPlayer::finished);

    // The clock stands still, yet an empty text is over as soon as it begins.
    const quint64 id = p.player->speak(QString());
    // finished arrives although the clock never moves, because there is nothing to wait for.
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toULongLong(), id);
    // Even an empty text emits started before finished.
    QCOMPARE(started.size(), 1);
    QCOMPARE(words.size(), 0);
    QVERIFY(p.output->samples().isEmpty());
    QVERIFY(!p.player->isSpeaking());
}

void tst_SpeechPlayer::twoUtterancesInOrder()
{
    CapturedPlayer p;
    // The capture's clock advances by itself, so the player needs no ticks.
    p.output->setRunFreely(true);
    QStringList log;
    // The connections end with context when the function returns, so the lambdas holding log by
    // reference cannot outlive it.
    const QObject context;
    QObject::connect(p.player.get(), &SpeechPlayer::started, &context,
                     [&](quint64 id) { log << QStringLiteral("start %1").arg(id); });
    QObject::connect(p.player.get(), &SpeechPlayer::wordStarted, &context,
                     [&](int offset, int length) { log << QStringLiteral("word %1 %2").arg(offset).arg(length); });
    QObject::connect(p.player.get(), &SpeechPlayer::finished, &context,
                     [&](quint64 id) { log << QStringLiteral("finish %1").arg(id); });

    // Three texts are queued at once and must play one after another in the order given.
    const quint64 first = p.player->speak(QStringLiteral("Section A"));
    const quint64 empty = p.player->speak(QString());
    const quint64 second = p.player->speak(QStringLiteral("What is it"));
    QTRY_VERIFY(!p.player->isSpeaking());

    // Offsets are within each text: "Section A" gives 0/7 and 8/1, and "What is it" gives 0/4, 5/2
    // and 8/2.
    const QStringList expected{
        QStringLiteral("start %1").arg(first),  QStringLiteral("word 0 7"),
        QStringLiteral("word 8 1"),             QStringLiteral("finish %1").arg(first),
        QStringLiteral("start %1").arg(empty),  QStringLiteral("finish %1").arg(empty),
        QStringLiteral("start %1").arg(second), QStringLiteral("word 0 4"),
        QStringLiteral("word 5 2"),             QStringLiteral("word 8 2"),
        QStringLiteral("finish %1").arg(second),
    };
    QCOMPARE(log, expected);
    // The empty text also begins and ends the output, making three of each.
    QCOMPARE(p.output->begun(), 3);
    QCOMPARE(p.output->ended(), 3);
}

void tst_SpeechPlayer::stopWhileSpeaking()
{
    CapturedPlayer p;
    QSignalSpy started(p.player.get(), &SpeechPlayer::started);
    QSignalSpy finished(p.player.get(), &SpeechPlayer::finished);
    p.player->speak(LongText);
    // Queued behind LongText; stop must drop it before it starts.
    p.player->speak(QStringLiteral("Never heard."));
    // Only the first text has started at this point.
    QTRY_COMPARE(started.size(), 1);
    p.output->setElapsedUSecs(500'000);
    // Half a second into LongText, so the player is mid-text when stopped.
    p.player->tick();

    p.player->stop();
    QVERIFY(!p.player->isSpeaking());
    // stop ends the output at once, without waiting for the event loop.
    QCOMPARE(p.output->ended(), 1);
    p.output->setRunFreely(true);
    // With the clock free and a tick, anything left over would surface now. Neither the stopped
    // text nor the dropped one may finish or start.
    p.player->tick();
    QCOMPARE(finished.size(), 0);
    QCOMPARE(started.size(), 1);

    // The player speaks again afterwards, and only the new text.
    const quint64 id = p.player->speak(QStringLiteral("Again"));
    // Only "Again" finishes after the stop, with its own id.
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toULongLong(), id);
    QCOMPARE(started.size(), 2);
}

void tst_SpeechPlayer::destroyWhileSynthesizing()
{
    // Unloading a character destroys its player in mid-sentence.
    for (int i = 0; i < 3; ++i) {
        // The first pass destroys the player right after queueing. The later passes wait until
        // audio has reached the capture, so destruction hits a player already playing.
        CapturedPlayer p;
        p.player->speak(LongText);
        p.player->speak(LongText);
        if (i > 0)
            QTRY_VERIFY(!p.output->samples().isEmpty());
    }
    // A listener that stops the player from inside a word is safe too.
    CapturedPlayer p;
    p.output->setRunFreely(true);
    QSignalSpy finished(p.player.get(), &SpeechPlayer::finished);
    const QObject context;
    QObject::connect(p.player.get(), &SpeechPlayer::wordStarted, &context,
                     [&] { p.player->stop(); });
    p.player->speak(LongText);
    QTRY_VERIFY(!p.player->isSpeaking());
    // A text ended by stop emits no finished.
    QCOMPARE(finished.size(), 0);

    // Nothing left over reaches a new player.
    CapturedPlayer q;
    q.output->setRunFreely(true);
    QSignalSpy done(q.player.get(), &SpeechPlayer::finished);
    q.player->speak(QStringLiteral("Fresh"));
    QTRY_COMPARE(done.size(), 1);
    // Exactly one word, from "Fresh", shows that nothing from the destroyed or stopped players
    // reaches q.
    QCOMPARE(wordsOf(q.output->events()).size(), 1);
}

void tst_SpeechPlayer::longTextWaitsForPlayback()
{
    // Several minutes of speech: synthesis keeps only a bounded stretch ahead
    // of what has been heard, and goes on as the clock moves.
    QString text;
    // Twenty-four copies come to several minutes of speech, more than the three minutes checked
    // below.
    constexpr int Repeats = 24;
    for (int i = 0; i < Repeats; ++i)
        text += LongText + u' ';
    CapturedPlayer p;
    QSignalSpy finished(p.player.get(), &SpeechPlayer::finished);
    p.player->speak(text);
    QTRY_VERIFY(p.output->sampleRate() > 0);
    // One minute of audio, in samples.
    const qint64 minute = qint64(p.output->sampleRate()) * 60;
    QTRY_VERIFY_WITH_TIMEOUT(p.output->samples().size() > minute / 4, 20000);
    // With the clock still, the capture must stay under a minute even after this wait.
    QTest::qWait(300); // time enough to make it all, were it not held back
    QVERIFY(p.output->samples().size() < minute);

    // Releasing the clock must let synthesis continue through the rest of the text.
    p.output->setRunFreely(true);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
    QVERIFY(p.output->samples().size() > 3 * minute);
    const qsizetype wordsEach =
        wordsOf(SpeechSynthesizer::synthesizeNow(LongText, SpeechVoice{}).events).size();
    // Every copy must be announced in full: none skipped or doubled across the held-back
    // stretches.
    QCOMPARE(wordsOf(p.output->events()).size(), Repeats * wordsEach);
}

void tst_SpeechPlayer::noSoundDevice_data()
{
    QTest::addColumn<bool>("byEnvironment");
    QTest::newRow("silent output asked for") << false;
    QTest::newRow("silence forced by the environment") << true;
}

void tst_SpeechPlayer::noSoundDevice()
{
    QFETCH(bool, byEnvironment);
    // Set only around the default construction and cleared right after, so it does not reach later
    // rows or tests.
    if (byEnvironment)
        qputenv("PARLENTA_SPEECH_SILENT", "1");
    auto player = byEnvironment
        ? std::make_unique<SpeechPlayer>()
        : std::make_unique<SpeechPlayer>(SpeechOutput::create(SpeechOutput::Kind::Silent));
    qunsetenv("PARLENTA_SPEECH_SILENT");
    // Both ways must end in an output that reports itself inaudible.
    QVERIFY(!player->output()->isAudible());

    // Words and mouths still come, at the speech's own pace, and it ends.
    QSignalSpy words(player.get(), &SpeechPlayer::wordStarted);
    QSignalSpy mouths(player.get(), &SpeechPlayer::mouthChanged);
    QSignalSpy finished(player.get(), &SpeechPlayer::finished);
    player->speak(QStringLiteral("Hello there"));
    // No ticks are given, so a silent output must keep time by itself for the text to finish.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    // "Hello there" has two words; mouth changes are expected to outnumber them.
    QCOMPARE(words.size(), 2);
    QVERIFY(mouths.size() > 2);
}

// A text starts when what is made lasts until the rest is made at the
// synthesizer's pace so far, with a margin: at once on a quiet machine, later
// on a busy one, where starting at once would break the speech with silences.
void tst_SpeechPlayer::startsOnlyWhenItStaysAhead_data()
{
    // The columns are seconds of audio made so far, wall-clock seconds spent making it, the text's
    // expected length in seconds, and whether playback may start.
    QTest::addColumn<double>("madeSeconds");
    QTest::addColumn<double>("spentSeconds");
    QTest::addColumn<double>("expectedSeconds");
    QTest::addColumn<bool>("starts");
    // A pace of 0.25 / 0.0125 gives twenty seconds of audio made per second spent.
    QTest::newRow("quiet machine: twenty times as fast as heard") << 0.25 << 0.0125 << 5.0 << true;
    QTest::newRow("nothing made yet") << 0.0 << 0.05 << 5.0 << false;
    QTest::newRow("busy machine: half as fast, little made") << 1.0 << 2.0 << 10.0 << false;
    // Same pace as the row before, but 8 of the 10 seconds are already made, and this row starts.
    QTest::newRow("busy machine: half as fast, most made") << 8.0 << 16.0 << 10.0 << true;
    QTest::newRow("a little faster than heard, within the margin") << 1.2 << 1.0 << 10.0 << false;
    QTest::newRow("twice as fast as heard") << 1.0 << 0.5 << 10.0 << true;
    // More has been made than the text was expected to last, so it starts despite a pace of one
    // half.
    QTest::newRow("longer than the text was expected to be") << 2.0 << 4.0 << 1.0 << true;
}

void tst_SpeechPlayer::startsOnlyWhenItStaysAhead()
{
    QFETCH(double, madeSeconds);
    QFETCH(double, spentSeconds);
    QFETCH(double, expectedSeconds);
    QFETCH(bool, starts);
    // Seconds made become samples and seconds spent become microseconds. For example, 0.25 s is
    // 4,000 samples and 0.0125 s is 12,500 µs.
    constexpr int Rate = 16000;
    QCOMPARE(speech::startsWithoutGaps(qint64(madeSeconds * Rate), qint64(spentSeconds * 1e6), Rate, expectedSeconds),
             starts);
}

// Runs the tests under a QCoreApplication, which the event processing in settle and the QTRY
// macros need.
QTEST_GUILESS_MAIN(tst_SpeechPlayer)
#include "tst_speechplayer.moc"
