// The character control: request order, the speech it makes, its windows.

#include "acs/acswriter.h"
#include "../acs/acs15testcharacter.h"
#include "../acs/acssharedsamples.h"
#include "agent/agentanimator.h"
#include "agent/agentballoonwindow.h"
#include "agent/agentcontrol.h"
#include "agent/agentsound.h"
#include "speech/speechoutput.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <functional>

using agent::AgentCharacter;
using agent::AgentRequest;

namespace {

const QString Id = QStringLiteral("CharacterID");

acs::Image square(int size, uint8_t colour)
{
    return acs::Image::fromTopDown(size, size, QByteArray(size * size, char(colour)));
}

acs::Frame frameOf(uint32_t image, int centiseconds = 1)
{
    acs::Frame frame;
    frame.images = {{image, 0, 0}};
    frame.duration = uint16_t(centiseconds);
    return frame;
}

// A small, quick character: every state the engine uses, frames of 10 ms,
// a speaking frame with all seven mouths, a balloon of 3 lines of 30.
acs::CharacterData smallCharacter()
{
    acs::CharacterData c;
    c.info.width = 32;
    c.info.height = 40;
    c.info.transparentIndex = 0;
    c.info.flags = acs::Flag::BalloonSizeToText;
    for (int i = 0; i < 256; ++i)
        c.info.palette.append(qRgb(i, i, 255 - i));
    acs::BalloonInfo balloon;
    balloon.lines = 3;
    balloon.charactersPerLine = 30;
    c.info.balloon = balloon;
    acs::VoiceInfo voice;
    voice.speed = 400; // quick speech keeps the tests short
    c.info.voice = voice;
    c.info.localized = {{0x0009, QStringLiteral("Pebble"), QStringLiteral("A test character."), QString()},
                        {0x0407, QStringLiteral("Kiesel"), QStringLiteral("Eine Testfigur."), QString()}};
    for (int i = 0; i < 4; ++i) {
        acs::ImageEntry entry;
        entry.image = square(32, uint8_t(10 + 40 * i));
        c.images.append(entry);
    }
    for (int shape = 0; shape < acs::MouthShapeCount; ++shape) {
        acs::ImageEntry entry;
        entry.image = square(8, uint8_t(200 + shape));
        c.images.append(entry);
    }
    auto animation = [&](const QString &name, QList<acs::Frame> frames) {
        acs::Animation a;
        a.name = name;
        a.storedName = name.toUpper();
        a.frames = std::move(frames);
        c.animations.append(a);
    };
    animation(QStringLiteral("Show"), {frameOf(0), frameOf(1)});
    animation(QStringLiteral("Hide"), {frameOf(1), frameOf(0)});
    animation(QStringLiteral("RestPose"), {frameOf(1)});
    animation(QStringLiteral("Wave"), {frameOf(2), frameOf(3), frameOf(1)});
    acs::Frame talking = frameOf(1);
    for (int shape = 0; shape < acs::MouthShapeCount; ++shape) {
        acs::MouthOverlay overlay;
        overlay.shape = acs::MouthShape(shape);
        overlay.imageIndex = uint16_t(4 + shape);
        overlay.x = 12;
        overlay.y = 20;
        talking.overlays.append(overlay);
    }
    animation(QStringLiteral("Speak"), {talking});
    c.info.states = {{QStringLiteral("SHOWING"), {QStringLiteral("SHOW")}},
                     {QStringLiteral("HIDING"), {QStringLiteral("HIDE")}},
                     {QStringLiteral("RESTPOSE"), {QStringLiteral("RESTPOSE")}},
                     {QStringLiteral("SPEAKING"), {QStringLiteral("SPEAK")}},
                     {QStringLiteral("IDLINGLEVEL1"), {QStringLiteral("WAVE")}}};
    return c;
}

// Every request signal of a character, as "queued Speak Hello" and the like.
class Log : public QObject
{
public:
    explicit Log(AgentCharacter *character)
    {
        connect(character, &AgentCharacter::requestQueued, this,
                [this](const AgentRequest &r) { add(QStringLiteral("queued"), r); });
        connect(character, &AgentCharacter::requestStarted, this,
                [this](const AgentRequest &r) { add(QStringLiteral("started"), r); });
        connect(character, &AgentCharacter::requestCompleted, this, [this](const AgentRequest &r) {
            add(QStringLiteral("completed"), r);
            completedIds.append(r.id);
        });
    }
    QStringList lines;
    QList<int> completedIds;
    // The entries that start with the word, in order.
    QStringList only(const QString &word) const
    {
        QStringList result;
        for (const QString &line : lines)
            if (line.startsWith(word + u' '))
                result.append(line.mid(word.size() + 1));
        return result;
    }

private:
    void add(const QString &what, const AgentRequest &r)
    {
        static const char *const kinds[] = {"Show", "Hide", "Speak", "Play"};
        lines.append(QStringLiteral("%1 %2 %3").arg(what, QLatin1String(kinds[r.kind]), r.text).trimmed());
    }
};

} // namespace

class tst_AgentControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void loadFailsCleanly();
    void nameFollowsLanguage_data();
    void nameFollowsLanguage();
    void requestsRunInOrder();
    void agent15CharacterPlays();
    void manyRequestsQueuedAtOnce();
    void emptyText_data();
    void emptyText();
    void longTextScrollsTheBalloon();
    void longWordIsBrokenIntoLines();
    void hideWaitsBehindSpeech();
    void stopEndsSpeechAndHideNowHidesAtOnce();
    void silentSpeechKeepsItsPace();
    void unloadWhileSpeaking();
    void loadUnloadLoadSameId();
    void balloonStyle();
    void silentWithoutSoundDevice();
    void windowIsAFloatingTool();
    void dragMovesTheCharacter();
    void mouthFollowsSpeech();
    void playDuringAReturnAnimationFinishes();
    void loopEndsAfterOneRoundWhileOthersWait();
    void brokenAnimationsStillEnd_data();
    void brokenAnimationsStillEnd();
    void damagedFrameIsReportedOnce();
    void agent15SoundPlaysWithItsFrame();
    void branchesTakeTheirPercentages_data();
    void branchesTakeTheirPercentages();
    void frameWithoutPictureKeepsThePicture();
    void brokenSoundIsSkippedWithOneWarning_data();
    void brokenSoundIsSkippedWithOneWarning();
    void sharedAgent15CharactersPlay_data();
    void sharedAgent15CharactersPlay();

private:
    AgentCharacter *load(bool capture = true, bool runFreely = true, const QString &path = QString());
    void runClockUntilDone(AgentCharacter *character, int requestId);
    bool stepClock(qint64 usecs, const std::function<bool()> &done);

    QTemporaryDir m_dir;
    QString m_path;
    agent::AgentControl *m_control = nullptr;
    speech::CaptureSpeechOutput *m_capture = nullptr; // owned by the character's player
};

void tst_AgentControl::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("pebble.acs"));
    const acs::ErrorOr<void> saved = acs::saveCharacter(smallCharacter(), m_path);
    QVERIFY2(saved.hasValue(), qPrintable(saved.errorMessage()));
}

void tst_AgentControl::init()
{
    m_control = new agent::AgentControl;
}

void tst_AgentControl::cleanup()
{
    delete m_control;
    m_control = nullptr;
    m_capture = nullptr;
}

AgentCharacter *tst_AgentControl::load(bool capture, bool runFreely, const QString &path)
{
    if (capture) {
        m_control->Characters().setSpeechOutputFactory([this, runFreely] {
            auto output = std::make_unique<speech::CaptureSpeechOutput>();
            output->setRunFreely(runFreely);
            m_capture = output.get();
            return std::unique_ptr<speech::SpeechOutput>(std::move(output));
        });
    }
    const binary::ErrorOr<AgentCharacter *> result = m_control->Characters().Load(Id, path.isEmpty() ? m_path : path);
    if (result.isError()) {
        qWarning("%s", qPrintable(result.errorMessage()));
        return nullptr;
    }
    return *result;
}

// Moves the captured speech's clock on by usecs, as a sound device's clock
// moves: from the start of the current utterance through the sound written so
// far. When nothing more is written yet (the synthesizer runs in a thread of its
// own, slowly on a busy machine), waits until more is or until done() holds.
// False when neither came.
bool tst_AgentControl::stepClock(qint64 usecs, const std::function<bool()> &done)
{
    if (m_capture && m_capture->advanceUSecs(usecs))
        return true;
    return QTest::qWaitFor(
        [&] { return done() || (m_capture && m_capture->writtenUSecs() > m_capture->elapsedUSecs()); }, 60'000);
}

// Moves the captured speech's clock on in steps until the request is done.
void tst_AgentControl::runClockUntilDone(AgentCharacter *character, int requestId)
{
    QSignalSpy completed(character, &AgentCharacter::requestCompleted);
    const auto done = [&] {
        for (const QList<QVariant> &args : std::as_const(completed))
            if (args.at(0).value<AgentRequest>().id == requestId)
                return true;
        return false;
    };
    for (int step = 0; step < 2000 && !done(); ++step) {
        QVERIFY2(stepClock(40'000, done), "the speech stopped coming");
        QTest::qWait(5);
    }
    QVERIFY2(done(), "the request never completed");
}

void tst_AgentControl::loadFailsCleanly()
{
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.acs"));
    QFile file(junk);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is no character file at all");
    file.close();
    for (const QString &path : {junk, dir.filePath(QStringLiteral("missing.acs"))}) {
        const binary::ErrorOr<AgentCharacter *> result = m_control->Characters().Load(Id, path);
        QVERIFY(result.isError());
        QVERIFY(!result.errorMessage().isEmpty());
        QCOMPARE(m_control->Characters().Character(Id), nullptr);
    }
    m_control->Characters().Unload(QStringLiteral("nothing here")); // does nothing
}

void tst_AgentControl::nameFollowsLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("name");
    QTest::newRow("US English") << 0x0409 << QStringLiteral("Pebble");
    QTest::newRow("German") << 0x0407 << QStringLiteral("Kiesel");
    QTest::newRow("Swiss German: same language") << 0x0807 << QStringLiteral("Kiesel");
    QTest::newRow("Japanese: not in the file") << 0x0411 << QStringLiteral("Pebble");
}

void tst_AgentControl::nameFollowsLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, name);
    AgentCharacter *character = load();
    QVERIFY(character);
    character->setLanguageID(language);
    QCOMPARE(character->LanguageID(), language);
    QCOMPARE(character->Name(), name);
}

void tst_AgentControl::requestsRunInOrder()
{
    AgentCharacter *character = load();
    QVERIFY(character);
    Log log(character);
    character->Show();
    character->Speak(QStringLiteral("Section (A)"));
    character->Speak(QStringLiteral("What is the capital of France?"));
    const int hide = character->Hide();
    // Every call returned at once: nothing has started yet.
    QCOMPARE(log.only(QStringLiteral("started")), QStringList());
    QVERIFY(!character->isVisibleOnScreen());

    QTRY_VERIFY_WITH_TIMEOUT(log.completedIds.contains(hide), 20000);
    const QStringList expected = {
        QStringLiteral("queued Show"), QStringLiteral("queued Speak Section (A)"),
        QStringLiteral("queued Speak What is the capital of France?"), QStringLiteral("queued Hide"),
        QStringLiteral("started Show"), QStringLiteral("completed Show"),
        QStringLiteral("started Speak Section (A)"), QStringLiteral("completed Speak Section (A)"),
        QStringLiteral("started Speak What is the capital of France?"),
        QStringLiteral("completed Speak What is the capital of France?"),
        QStringLiteral("started Hide"), QStringLiteral("completed Hide"),
    };
    QCOMPARE(log.lines, expected);
    QVERIFY(!character->isVisibleOnScreen());
    // The words reached the output in the order spoken.
    QVERIFY(m_capture);
    QCOMPARE(m_capture->begun(), 2);
    QVERIFY(!m_capture->samples().isEmpty());
}

void tst_AgentControl::agent15CharacterPlays()
{
    const QString path = m_dir.filePath(QStringLiteral("tess15.acs"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(acs15test::makeCharacter().file());
    file.close();
    AgentCharacter *character = load(true, true, path);
    QVERIFY(character);
    QCOMPARE(character->Name(), QStringLiteral("Tess"));
    Log log(character);
    character->Show();
    character->Speak(QStringLiteral("Hello"));
    const int hide = character->Hide();
    QTRY_VERIFY_WITH_TIMEOUT(log.completedIds.contains(hide), 20000);
    QCOMPARE(log.only(QStringLiteral("completed")),
             (QStringList{QStringLiteral("Show"), QStringLiteral("Speak Hello"), QStringLiteral("Hide")}));
    QVERIFY(!character->isVisibleOnScreen());
    QVERIFY(m_capture);
    QVERIFY(!m_capture->samples().isEmpty());
}

void tst_AgentControl::manyRequestsQueuedAtOnce()
{
    AgentCharacter *character = load();
    QVERIFY(character);
    Log log(character);
    QList<int> ids{character->Show()};
    for (int i = 0; i < 40; ++i) {
        ids.append(character->Speak(QString::number(i)));
        if (i % 10 == 0)
            ids.append(character->Play(QStringLiteral("Wave")));
    }
    ids.append(character->Play(QStringLiteral("No such animation")));
    ids.append(character->Hide());
    ids.append(character->Show());
    QTRY_COMPARE_WITH_TIMEOUT(log.completedIds.size(), ids.size(), 60000);
    QCOMPARE(log.completedIds, ids);
    QVERIFY(character->isVisibleOnScreen());
}

void tst_AgentControl::emptyText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("   ");
}

void tst_AgentControl::emptyText()
{
    QFETCH(QString, text);
    AgentCharacter *character = load();
    QVERIFY(character);
    Log log(character);
    character->Show();
    const int speak = character->Speak(text);
    const int after = character->Speak(QStringLiteral("After"));
    QTRY_VERIFY_WITH_TIMEOUT(log.completedIds.contains(after), 20000);
    QVERIFY(log.completedIds.indexOf(speak) < log.completedIds.indexOf(after));
}

void tst_AgentControl::longTextScrollsTheBalloon()
{
    AgentCharacter *character = load(true, false);
    QVERIFY(character);
    character->Balloon().setStyle(0x0214000F); // 2 lines of 20, auto-paced
    const QString text = QStringLiteral(
        "Once upon a time a small owl learnt every capital of the world, one by one, "
        "and then taught them all to her friends.");
    character->Show();
    const int speak = character->Speak(text);
    QSignalSpy completed(character, &AgentCharacter::requestCompleted);
    const auto done = [&] {
        for (const QList<QVariant> &args : std::as_const(completed))
            if (args.at(0).value<AgentRequest>().id == speak)
                return true;
        return false;
    };
    QStringList firstLines;
    int mostLines = 0;
    // The lines are looked at after every 20 ms of sound heard.
    for (int step = 0; step < 3000 && !done(); ++step) {
        const QStringList lines = character->balloonLines();
        mostLines = qMax(mostLines, int(lines.size()));
        if (!lines.isEmpty() && (firstLines.isEmpty() || firstLines.last() != lines.first()))
            firstLines.append(lines.first());
        QVERIFY2(stepClock(20'000, done), "the speech stopped coming");
        QTest::qWait(3);
    }
    QVERIFY(done());
    QCOMPARE(mostLines, 2);
    // The text scrolled up line by line, so its start vanished from the top...
    QVERIFY2(firstLines.size() >= 3, qPrintable(firstLines.join(u'|')));
    QVERIFY(firstLines.first().startsWith(QStringLiteral("Once")));
    // ...and at the end the last words stand in the balloon.
    QVERIFY(character->balloonLines().join(u' ').endsWith(QStringLiteral("friends.")));
    // Auto-hide takes the balloon away a little later.
    QTRY_VERIFY_WITH_TIMEOUT(!character->balloonWindow()->isVisible(), 5000);
}

// One word far longer than a line (a question of 50,000 letters once froze
// the window for 40 s) is broken into lines of the balloon's width.
void tst_AgentControl::longWordIsBrokenIntoLines()
{
    agent::AgentBalloonWindow balloon{acs::BalloonInfo()};
    balloon.setStyle(0x02140000); // 2 lines of 20, not paced
    balloon.startText(QString(50'000, u'w'));
    const QStringList first = balloon.visibleLines();
    QCOMPARE(first.size(), 2);
    for (const QString &line : first)
        QVERIFY2(!line.isEmpty() && line.size() <= 40 && line.count(u'w') == line.size(), qPrintable(line));
    balloon.finishText();
    QCOMPARE(balloon.visibleLines().size(), 2);
    // Some 50,000 / 20 lines, the last two shown.
    QVERIFY2(balloon.firstVisibleLine() > 1000, qPrintable(QString::number(balloon.firstVisibleLine())));
}

void tst_AgentControl::hideWaitsBehindSpeech()
{
    AgentCharacter *character = load(true, false);
    QVERIFY(character);
    Log log(character);
    character->Show();
    const int speak = character->Speak(QStringLiteral("I will finish this sentence before I go."));
    const int hide = character->Hide();
    QTRY_VERIFY(log.only(QStringLiteral("started")).contains(QStringLiteral("Speak I will finish this sentence before I go.")));
    QTest::qWait(100); // the clock stands still: the speech cannot end
    QVERIFY(character->isVisibleOnScreen());
    QVERIFY(!log.completedIds.contains(speak));
    runClockUntilDone(character, hide);
    QVERIFY(log.completedIds.indexOf(speak) < log.completedIds.indexOf(hide));
    QVERIFY(!character->isVisibleOnScreen());
}

void tst_AgentControl::unloadWhileSpeaking()
{
    AgentCharacter *character = load(true, false);
    QVERIFY(character);
    QPointer<AgentCharacter> watched(character);
    auto *log = new Log(character);
    character->Show();
    character->Speak(QStringLiteral("A long sentence that never gets to its end."));
    character->Speak(QStringLiteral("Never said."));
    QTRY_VERIFY(log->only(QStringLiteral("started")).size() == 2);
    QPointer<QWidget> window(character->characterWindow());
    QPointer<QWidget> balloon(character->balloonWindow());
    QVERIFY(window && window->isVisible());
    const int completedBefore = int(log->completedIds.size());

    m_control->Characters().Unload(Id);
    // Gone at once, windows and all, and nothing more is heard of it.
    QVERIFY(!watched);
    QVERIFY(!window);
    QVERIFY(!balloon);
    QCOMPARE(m_control->Characters().Character(Id), nullptr);
    QTest::qWait(200);
    QCOMPARE(int(log->completedIds.size()), completedBefore);
    delete log;
}

void tst_AgentControl::loadUnloadLoadSameId()
{
    AgentCharacter *first = load();
    QVERIFY(first);
    QPointer<AgentCharacter> old(first);
    first->Show();
    m_control->Characters().Unload(Id);
    QVERIFY(!old);

    AgentCharacter *second = load();
    QVERIFY(second);
    QCOMPARE(m_control->Characters().Character(Id), second);
    // Loading over a loaded id replaces the character.
    QPointer<AgentCharacter> replaced(second);
    AgentCharacter *third = load();
    QVERIFY(!replaced);
    QCOMPARE(m_control->Characters().Character(Id), third);
    Log log(third);
    const int show = third->Show();
    const int speak = third->Speak(QStringLiteral("Back again."));
    QTRY_VERIFY_WITH_TIMEOUT(log.completedIds.contains(speak), 20000);
    QCOMPARE(log.completedIds, (QList<int>{show, speak}));
    QVERIFY(third->isVisibleOnScreen());
}

void tst_AgentControl::balloonStyle()
{
    AgentCharacter *character = load();
    QVERIFY(character);
    // The file's own settings: on, sized to text, auto-hide, auto-pace, 3 lines of 30.
    QCOMPARE(character->Balloon().Style(), quint32(0x031E000F));

    QSignalSpy changed(character, &AgentCharacter::balloonStyleChanged);
    character->Balloon().setStyle(0x021C0004);
    QCOMPARE(character->Balloon().Style(), quint32(0x021C0004));
    QCOMPARE(changed.size(), 1);
    Log log(character);
    character->Show();
    const int speak = character->Speak(QStringLiteral("No balloon for me."));
    QTRY_VERIFY_WITH_TIMEOUT(log.completedIds.contains(speak), 20000);
    QVERIFY(!character->balloonWindow()->isVisible());

    // Without auto-hide the balloon stays up after the speech.
    character->Balloon().setStyle(0x021C0001);
    const int again = character->Speak(QStringLiteral("Now with a balloon."));
    QTRY_VERIFY_WITH_TIMEOUT(log.completedIds.contains(again), 20000);
    QTest::qWait(1800);
    QVERIFY(character->balloonWindow()->isVisible());
    QCOMPARE(character->balloonLines().join(u' '), QStringLiteral("Now with a balloon."));
}

void tst_AgentControl::silentWithoutSoundDevice()
{
    // As on a machine without a sound server: speech keeps its natural pace.
    qputenv("PARLENTA_SPEECH_SILENT", "1");
    AgentCharacter *character = load(false);
    qunsetenv("PARLENTA_SPEECH_SILENT");
    QVERIFY(character);
    Log log(character);
    character->Show();
    const int speak = character->Speak(QStringLiteral("Nobody hears me."));
    QTRY_VERIFY_WITH_TIMEOUT(log.completedIds.contains(speak), 20000);
    QCOMPARE(log.only(QStringLiteral("completed")),
             (QStringList{QStringLiteral("Show"), QStringLiteral("Speak Nobody hears me.")}));
}

void tst_AgentControl::windowIsAFloatingTool()
{
    QWidget quiz;
    quiz.resize(200, 100);
    quiz.show();
    quiz.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&quiz));
    AgentCharacter *character = load();
    QVERIFY(character);
    character->setLeft(-20);
    character->setTop(300);
    Log log(character);
    const int show = character->Show();
    QTRY_VERIFY(log.completedIds.contains(show));
    QWidget *window = character->characterWindow();
    QVERIFY(window->isVisible());
    QCOMPARE(window->pos(), QPoint(-20, 300));
    QCOMPARE(window->size(), QSize(32, 40));
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(window->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(window->testAttribute(Qt::WA_TranslucentBackground));
    // The quiz keeps the keyboard. The offscreen platform activates every
    // window it shows, whatever it asks for, so only a real display can tell.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QCOMPARE(QApplication::activeWindow(), &quiz);
    // It shows the resting frame: palette colour 50 of the second image.
    const QImage picture = window->grab().toImage();
    QCOMPARE(QColor(picture.pixel(5, 5)), QColor(qRgb(50, 50, 205)));
}

void tst_AgentControl::dragMovesTheCharacter()
{
    AgentCharacter *character = load();
    QVERIFY(character);
    character->setLeft(100);
    character->setTop(100);
    Log log(character);
    const int show = character->Show();
    QTRY_VERIFY(log.completedIds.contains(show));
    QWidget *window = character->characterWindow();
    const auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(window->mapFromGlobal(global)), QPointF(global),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    };
    send(QEvent::MouseButtonPress, QPoint(110, 110), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(150, 130), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(150, 130), Qt::NoButton);
    QCOMPARE(character->Left(), qint16(140));
    QCOMPARE(character->Top(), qint16(120));
}

void tst_AgentControl::mouthFollowsSpeech()
{
    AgentCharacter *character = load(true, false);
    QVERIFY(character);
    Log log(character);
    character->Show();
    const int speak = character->Speak(QStringLiteral("Mama made lemonade."));
    QTRY_VERIFY(log.only(QStringLiteral("started")).size() == 2);
    QWidget *window = character->characterWindow();
    // Somewhere in the speech a mouth overlay (colours 200..206) shows at (12, 20).
    QSet<int> mouths;
    const auto done = [&] { return log.completedIds.contains(speak); };
    for (int step = 0; step < 1500 && !done(); ++step) {
        QVERIFY2(stepClock(15'000, done), "the speech stopped coming");
        QTest::qWait(2);
        const int red = qRed(window->grab().toImage().pixel(14, 22));
        if (red >= 200 && red <= 206)
            mouths.insert(red - 200);
    }
    QVERIFY(log.completedIds.contains(speak));
    QVERIFY2(mouths.size() >= 3, "the mouth hardly moved");
    // Silent again afterwards: no overlay.
    QCOMPARE(qRed(window->grab().toImage().pixel(14, 22)), 50);
}

// An animation asked for while the one before is on its way back through its
// return animation (and another was waiting for that) is the one that plays
// and finishes; the one that waited is dropped.
void tst_AgentControl::playDuringAReturnAnimationFinishes()
{
    acs::CharacterData data = smallCharacter();
    for (acs::Animation &animation : data.animations) {
        if (animation.name == QLatin1String("Wave")) {
            animation.transition = acs::TransitionType::ReturnAnimation;
            animation.returnAnimation = QStringLiteral("RestPose");
        }
        if (animation.name == QLatin1String("RestPose"))
            animation.frames = QList<acs::Frame>(50, frameOf(1));
    }
    const acs::ErrorOr<QByteArray> bytes = acs::writeCharacter(data);
    QVERIFY2(bytes.hasValue(), qPrintable(bytes.errorMessage()));
    const acs::ErrorOr<acs::CharacterFile> file = acs::CharacterFile::fromData(*bytes);
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    agent::AgentAnimator animator(*file);
    QSignalSpy finished(&animator, &agent::AgentAnimator::finished);
    QVERIFY(animator.play(QStringLiteral("Wave")));
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(animator.play(QStringLiteral("Speak"))); // waits for RestPose
    QCOMPARE(animator.currentAnimation(), QStringLiteral("RestPose"));
    QVERIFY(animator.play(QStringLiteral("Show")));
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(finished.at(1).at(0).toString(), QStringLiteral("Show"));
    QVERIFY(!animator.isPlaying());
    QCOMPARE(animator.currentAnimation(), QStringLiteral("Show"));
}

// A looping animation, as such characters end them: a last frame without a
// picture that branches back to the first.
void tst_AgentControl::loopEndsAfterOneRoundWhileOthersWait()
{
    acs::CharacterData data = smallCharacter();
    acs::Frame back;
    back.duration = 0;
    back.branches = {{0, 100}};
    acs::Animation loop;
    loop.name = loop.storedName = QStringLiteral("Loop");
    loop.frames = {frameOf(2), frameOf(3), back};
    data.animations.append(loop);
    const acs::ErrorOr<QByteArray> bytes = acs::writeCharacter(data);
    QVERIFY2(bytes.hasValue(), qPrintable(bytes.errorMessage()));
    const acs::ErrorOr<acs::CharacterFile> file = acs::CharacterFile::fromData(*bytes);
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    agent::AgentAnimator animator(*file);
    QSignalSpy finished(&animator, &agent::AgentAnimator::finished);
    QSignalSpy shown(&animator, &agent::AgentAnimator::frameChanged);

    // Nothing waits: round and round it goes.
    QVERIFY(animator.play(QStringLiteral("Loop")));
    QTRY_VERIFY(shown.size() >= 6);
    QVERIFY(animator.isPlaying());
    QVERIFY(finished.isEmpty());

    // Once something waits it ends when it would go round again.
    animator.setOthersWaiting(true);
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(!animator.isPlaying());

    // Played while something already waits it goes round once.
    shown.clear();
    QVERIFY(animator.play(QStringLiteral("Loop")));
    QTRY_COMPARE(finished.size(), 2);
    QCOMPARE(shown.size(), 2);
}

void tst_AgentControl::brokenAnimationsStillEnd_data()
{
    QTest::addColumn<int>("branchTo");
    QTest::addColumn<int>("exitTo");
    QTest::addColumn<int>("duration");
    QTest::newRow("endless loop, exits in a circle") << 0 << 0 << 1;
    QTest::newRow("endless loop, no exits") << 1 << -1 << 1;
    QTest::newRow("frames of no duration looping") << 1 << 1 << 0;
}

// A file whose showing animation would run for ever must not hold up the
// requests behind it.
void tst_AgentControl::brokenAnimationsStillEnd()
{
    QFETCH(int, branchTo);
    QFETCH(int, exitTo);
    QFETCH(int, duration);
    acs::CharacterData data = smallCharacter();
    for (acs::Animation &animation : data.animations) {
        if (animation.name != QLatin1String("Show"))
            continue;
        animation.transition = acs::TransitionType::ExitBranches;
        for (acs::Frame &frame : animation.frames) {
            frame.duration = uint16_t(duration);
            frame.branches = {{uint16_t(branchTo), 100}};
            frame.exitFrame = int16_t(exitTo);
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("loop.acs"));
    QVERIFY(acs::saveCharacter(data, path).hasValue());
    AgentCharacter *character = load(true, true, path);
    QVERIFY(character);
    Log log(character);
    character->Show();
    const int speak = character->Speak(QStringLiteral("Still here."));
    QTRY_VERIFY_WITH_TIMEOUT(log.completedIds.contains(speak), 30000);
}

namespace {
QStringList g_warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings.append(message);
}
} // namespace

// A frame whose picture cannot be decoded comes up each time its animation
// plays; it is reported the first time only.
void tst_AgentControl::damagedFrameIsReportedOnce()
{
    acs::CharacterData data = smallCharacter();
    // Image 2 opens the "Wave" animation; its odd size makes its header easy
    // to find in the written file.
    data.images[2].image = square(27, 90);
    const acs::ErrorOr<QByteArray> written = acs::writeCharacter(data);
    QVERIFY(written.hasValue());
    QByteArray bytes = written.value();
    const QByteArray header("\x01\x1B\x00\x1B\x00\x01", 6); // present, 27 x 27, compressed
    const qsizetype at = bytes.indexOf(header);
    QVERIFY(at >= 0);
    QCOMPARE(bytes.indexOf(header, at + 1), -1);
    bytes.replace(at + 1, 4, QByteArray(4, char(0xFF))); // now 65535 x 65535 pixels
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.acs"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    AgentCharacter *character = load(true, true, path);
    QVERIFY(character);
    Log log(character);
    QSignalSpy told(character, &AgentCharacter::fileFailed);
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    int last = character->Show();
    for (int i = 0; i < 4; ++i)
        last = character->Play(QStringLiteral("Wave"));
    QTRY_VERIFY_WITH_TIMEOUT(log.completedIds.contains(last), 20000);
    QCOMPARE(log.only(QStringLiteral("completed")).count(QStringLiteral("Play Wave")), 4);
    QStringList aboutPictures;
    for (const QString &warning : std::as_const(g_warnings))
        if (warning.contains(QLatin1String("image")))
            aboutPictures << warning;
    QCOMPARE(aboutPictures.size(), 1);
    // The user is told once, in words that say what broke.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().first().toString().startsWith(QLatin1String("ACS: ")),
             qPrintable(told.first().first().toString()));
}

// An Agent 1.5 animation carries its own sounds: the frame that names one
// asks for it when it comes up, as a frame of an Agent 2.0 file does.
void tst_AgentControl::agent15SoundPlaysWithItsFrame()
{
    const auto file = acs::CharacterFile::fromData(acs15test::makeCharacter().file());
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    agent::AgentAnimator animator(*file);
    QSignalSpy sounds(&animator, &agent::AgentAnimator::soundRequested);
    QVERIFY(animator.play(QStringLiteral("Wave")));
    QTRY_VERIFY_WITH_TIMEOUT(!sounds.isEmpty(), 10000);
    QCOMPARE(sounds.first().first().toInt(), 0);
    animator.stop();
    agent::AgentSound player(*file);
    QVERIFY(player.play(0)); // it decodes, heard or not
    QVERIFY(!player.play(1));
}

void tst_AgentControl::branchesTakeTheirPercentages_data()
{
    QTest::addColumn<int>("roll");
    QTest::addColumn<int>("target");
    // The Agent 1.5 test character's last "Wave" frame: 30 % to frame 0,
    // 50 % to frame 2, the rest to the next frame (4, which ends it).
    QTest::newRow("first roll") << 0 << 0;
    QTest::newRow("last roll of the first branch") << 29 << 0;
    QTest::newRow("first roll of the second branch") << 30 << 2;
    QTest::newRow("last roll of the second branch") << 79 << 2;
    QTest::newRow("first roll left over") << 80 << 4;
    QTest::newRow("last roll") << 99 << 4;
}

void tst_AgentControl::branchesTakeTheirPercentages()
{
    QFETCH(int, roll);
    QFETCH(int, target);
    const auto file = acs::CharacterFile::fromData(acs15test::makeCharacter().file());
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    const acs::Frame &last = file->animation(QStringLiteral("Wave"))->frames.last();
    QCOMPARE(agent::AgentAnimator::branchTarget(last, roll, 4), target);
    // Branches that add up to less than 100 % leave the rest to the next frame.
    acs::Frame half;
    half.branches = {{5, 50}};
    QCOMPARE(agent::AgentAnimator::branchTarget(half, roll, 7), roll < 50 ? 5 : 7);
}

// A frame without a picture (the last frame of many animations, a frame that
// only plays a sound or branches) leaves the picture on screen.
void tst_AgentControl::frameWithoutPictureKeepsThePicture()
{
    acs::CharacterData data = smallCharacter();
    acs::Frame empty;
    empty.duration = 1;
    data.animations[3].frames = {frameOf(2), empty};
    const auto written = acs::writeCharacter(data);
    QVERIFY(written.hasValue());
    const auto file = acs::CharacterFile::fromData(*written);
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    agent::AgentAnimator animator(*file);
    QSignalSpy finished(&animator, &agent::AgentAnimator::finished);
    QVERIFY(animator.play(QStringLiteral("Wave")));
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 10000);
    QCOMPARE(animator.image(), file->renderFrame(3, 0).value());
}

void tst_AgentControl::brokenSoundIsSkippedWithOneWarning_data()
{
    QTest::addColumn<QByteArray>("bytes");
    auto damaged = [](const std::function<void(QByteArray &sound)> &damage) {
        acs15test::Character c = acs15test::makeCharacter();
        QByteArray sound = c.animations[0].second.mid(c.soundAt, acs15test::wave(300).size());
        damage(sound);
        c.animations[0].second.replace(c.soundAt, sound.size(), sound);
        return c.file();
    };
    QTest::newRow("not a RIFF file") << damaged([](QByteArray &w) { w.replace(0, 4, "RIFX"); });
    QTest::newRow("not a WAVE file") << damaged([](QByteArray &w) { w.replace(8, 4, "AVI "); });
    QTest::newRow("unknown encoding") << damaged([](QByteArray &w) { binary::put16(w, 20, 0x7777); });
    QTest::newRow("no channels") << damaged([](QByteArray &w) { binary::put16(w, 22, 0); });
    QTest::newRow("rate of 1 Hz") << damaged([](QByteArray &w) { binary::put32(w, 24, 1); });
    QTest::newRow("all zeros") << damaged([](QByteArray &w) { w.fill('\0'); });
}

void tst_AgentControl::brokenSoundIsSkippedWithOneWarning()
{
    QFETCH(QByteArray, bytes);
    const auto file = acs::CharacterFile::fromData(bytes);
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    agent::AgentSound player(*file);
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    for (int i = 0; i < 3; ++i)
        QVERIFY(!player.play(0));
    QCOMPARE(g_warnings.size(), 1);
    QVERIFY2(g_warnings.first().contains(QLatin1String("sound 0")), qPrintable(g_warnings.first()));
}

// The shared Agent 1.5 characters show, play every animation that has a
// sound, speak and hide, and no sound or picture is reported broken.
void tst_AgentControl::sharedAgent15CharactersPlay_data()
{
    QTest::addColumn<QString>("path");
    const QString miku = QDir(acstest::sharedFolder(QStringLiteral("agent-characters"))).filePath(QStringLiteral("Miku.acs"));
    const QString check = QDir(acstest::sharedFolder(QStringLiteral("agent-characters"))).filePath(QStringLiteral("Check.acs"));
    const QString alien = QDir(acstest::sharedFolder(QStringLiteral("agent-1.5-samples"))).filePath(QStringLiteral("ALIEN.ACS"));
    for (const QString &path : {miku, check, alien}) {
        ACSTEST_REQUIRE_SAMPLE(path);
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }
}

void tst_AgentControl::sharedAgent15CharactersPlay()
{
    QFETCH(QString, path);
    const auto file = acs::CharacterFile::open(path);
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    // Every animation with a sound, and every one that loops: each must end
    // for the requests behind it.
    QStringList played;
    for (const acs::Animation &animation : file->animations()) {
        for (qsizetype f = 0; f < animation.frames.size(); ++f) {
            const acs::Frame &frame = animation.frames[f];
            const bool loops = std::any_of(frame.branches.cbegin(), frame.branches.cend(),
                                           [f](const acs::Branch &branch) { return branch.frameIndex <= f; });
            if ((frame.hasSound() || loops) && !played.contains(animation.name))
                played.append(animation.name);
        }
    }
    AgentCharacter *character = load(true, true, path);
    QVERIFY(character);
    Log log(character);
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    character->Show();
    for (const QString &animation : std::as_const(played))
        character->Play(animation);
    const int speak = character->Speak(QStringLiteral("Hello there."));
    const int hide = character->Hide();
    // The animations play on the window clock; the speech follows the
    // capture's clock, which only the test moves.
    QTRY_VERIFY_WITH_TIMEOUT(log.only(QStringLiteral("started")).contains(QStringLiteral("Speak Hello there.")), 120000);
    if (!log.completedIds.contains(speak))
        runClockUntilDone(character, speak);
    QTRY_VERIFY_WITH_TIMEOUT(log.completedIds.contains(hide), 120000);
    QCOMPARE(log.only(QStringLiteral("completed")).size(), played.size() + 3);
    QVERIFY(!character->isVisibleOnScreen());
    QVERIFY(!m_capture->samples().isEmpty());
    QStringList aboutTheCharacter;
    for (const QString &warning : std::as_const(g_warnings))
        if (warning.contains(QLatin1String("ACS")) || warning.contains(QLatin1String("sound")))
            aboutTheCharacter << warning;
    QVERIFY2(aboutTheCharacter.isEmpty(), qPrintable(aboutTheCharacter.join(u'\n')));
}

// What a character still had to say can be dropped or cut short, and it
// can leave the screen without waiting for its speech.
void tst_AgentControl::stopEndsSpeechAndHideNowHidesAtOnce()
{
    AgentCharacter *character = load(true, false);
    QVERIFY(character);
    Log log(character);
    character->Show();
    const int first = character->Speak(QStringLiteral("First question"));
    const int second = character->Speak(QStringLiteral("Second question"));
    const int third = character->Speak(QStringLiteral("Third question"));
    // The capture's clock stands still: the first text is spoken and stays so.
    QTRY_VERIFY(log.only(QStringLiteral("started")).contains(QStringLiteral("Speak First question")));
    QVERIFY(character->isVisibleOnScreen());

    character->HideNow();
    QVERIFY(!character->isVisibleOnScreen());
    QVERIFY(character->isSpeaking()); // still heard while hidden

    character->Stop(second); // queued: dropped
    character->Stop(first);  // running: cut short
    QTRY_VERIFY(log.only(QStringLiteral("started")).contains(QStringLiteral("Speak Third question")));
    QVERIFY(!log.only(QStringLiteral("started")).contains(QStringLiteral("Speak Second question")));
    QVERIFY(log.completedIds.contains(first));
    character->Stop(second); // done already: passed by

    character->StopAll();
    QVERIFY(log.completedIds.contains(third));
    QVERIFY(!character->isSpeaking());
    // Nothing comes back on screen: the hide was not undone by the queue.
    QCoreApplication::processEvents();
    QVERIFY(!character->isVisibleOnScreen());
}

// Silent speech makes no sound but runs at the speech's pace, words and
// mouth included.
void tst_AgentControl::silentSpeechKeepsItsPace()
{
    AgentCharacter *character = load(true, false);
    QVERIFY(character);
    character->Show();
    const int quiet = character->SpeakSilently(QStringLiteral("Read by the screen reader"));
    runClockUntilDone(character, quiet);
    QVERIFY(m_capture);
    QCOMPARE(m_capture->begun(), 1);
    QVERIFY(!m_capture->samples().isEmpty());
    QVERIFY(std::all_of(m_capture->samples().cbegin(), m_capture->samples().cend(),
                        [](qint16 sample) { return sample == 0; }));
    QVERIFY(!m_capture->events().isEmpty());

    const int aloud = character->Speak(QStringLiteral("Heard"));
    runClockUntilDone(character, aloud);
    QVERIFY(std::any_of(m_capture->samples().cbegin(), m_capture->samples().cend(),
                        [](qint16 sample) { return sample != 0; }));
}

QTEST_MAIN(tst_AgentControl)
#include "tst_agentcontrol.moc"
