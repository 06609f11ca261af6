#include "agent/agentcontrol.h"

#include "acs/acsfile.h"
#include "agent/agentanimator.h"
#include "agent/agentballoonwindow.h"
#include "agent/agentcharacterwindow.h"
#include "agent/agentsound.h"
#include "agent/agentvoice.h"
#include "speech/speechoutput.h"
#include "speech/speechplayer.h"
#include "speech/speechsynthesizer.h"

#include <QApplication>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimerEvent>

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace agent {

namespace {
// A resting character plays an idle animation every few seconds.
constexpr int IdleMinMSecs = 4000;
constexpr int IdleMaxMSecs = 9000;
// How long the character must have been left alone before it idles more deeply.
constexpr qint64 IdleLevel2MSecs = 30'000;
constexpr qint64 IdleLevel3MSecs = 90'000;
// An auto-hidden balloon stays this long after the last word, to finish reading.
constexpr int BalloonHideMSecs = 1500;
constexpr quint16 DefaultLanguage = 0x0409;
// How long a character must have been at rest before the freed memory of
// its last requests goes back to the system.
constexpr int TrimAfterRestMSecs = 5000;
// The file's decoded images, in bytes. The animator keeps the frames it has
// composed, so these are needed only while a new frame is being composed;
// decoding again is cheap (a whole 2 MB character takes about 26 ms), and
// the reader's own default would let a large character hold 64 MB.
constexpr qsizetype ImageCacheBytes = 1024 * 1024;

int nextRequestId()
{
    static int id = 0;
    return ++id;
}

// Loading a character, speaking and composing frames free many blocks that
// the C library would otherwise keep for the program's lifetime, and the
// voice's tables stay in memory after it spoke; a resting program gives both
// back to the system. Trimming the heap is worth about 3 MB at rest when
// speech plays on a sound device (44 MB against 47 MB with a 2 MB
// character); without a device it changes nothing (33.4 MB either way).
void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    speech::SpeechSynthesizer::releaseIdleMemory();
}

qint16 toPosition(int value)
{
    return qint16(qBound(-32768, value, 32767));
}

// Passes speech on to the real output, or silence in its place, keeping the
// clock: a silent utterance moves the mouth and the balloon at its pace.
class MutableSpeechOutput final : public speech::SpeechOutput
{
public:
    explicit MutableSpeechOutput(std::unique_ptr<speech::SpeechOutput> output)
        : m_output(std::move(output))
    {
    }

    void setMuted(bool muted) { m_muted = muted; }

    void begin(int sampleRate) override { m_output->begin(sampleRate); }
    void write(std::span<const qint16> samples) override
    {
        if (!m_muted) {
            m_output->write(samples);
            return;
        }
        m_silence.fill(0, samples.size());
        m_output->write(std::span<const qint16>(m_silence.constData(), size_t(m_silence.size())));
    }
    qint64 elapsedUSecs() override { return m_output->elapsedUSecs(); }
    void eventReached(const speech::SpeechEvent &event) override { m_output->eventReached(event); }
    void end() override { m_output->end(); }
    bool isAudible() const override { return m_output->isAudible(); }

private:
    std::unique_ptr<speech::SpeechOutput> m_output;
    QVector<qint16> m_silence;
    bool m_muted = false;
};
} // namespace

class AgentCharacter::Private : public QObject
{
public:
    // What the running request, or the resting character, waits for.
    enum class Waiting { Nothing, Show, Hide, Play, Speech, Rest, Idle };

    Private(const acs::CharacterFile &file, std::unique_ptr<speech::SpeechOutput> output);
    ~Private() override;

    void init(AgentCharacter *owner);

    int enqueue(AgentRequest::Kind kind, const QString &text, bool silent = false);
    // Drops the queued requests that match and cuts short the running one.
    void stop(const std::function<bool(const AgentRequest &)> &matches);
    void hideNow();
    void schedulePump();
    void pump();
    void noteQueue();
    void complete();

    void startShow();
    void startHide();
    void startSpeak(const QString &text);
    void startPlay(const QString &animation);

    void onAnimationFinished();
    void onSpeechFinished(quint64 utterance);
    void rest();
    void scheduleIdle();
    void playIdle();
    void releaseRestingMemory();

    void applyBalloonStyle(quint32 style);
    void placeWindows();
    void hideBalloon();

    speech::SpeechVoice voice() const;

    AgentCharacter *q = nullptr;
    acs::CharacterFile file;
    std::unique_ptr<speech::SpeechOutput> pendingOutput; // until init() makes the player
    std::unique_ptr<AgentBalloon> balloon;
    int languageId = DefaultLanguage;
    qint16 left = 0;
    qint16 top = 0;

    AgentCharacterWindow *window = nullptr;
    AgentBalloonWindow *balloonWindow = nullptr;
    AgentAnimator *animator = nullptr;
    AgentSound *sound = nullptr;
    speech::SpeechPlayer *player = nullptr;
    MutableSpeechOutput *speechOutput = nullptr; // owned by the player

    std::deque<AgentRequest> queue;
    std::optional<AgentRequest> current;
    Waiting waiting = Waiting::Nothing;
    quint64 utterance = 0; // the player's number of the text being spoken
    bool pumpScheduled = false;
    QBasicTimer idleTimer;
    QBasicTimer balloonTimer;
    QElapsedTimer idleSince;
    // Once per rest: the idle animations that follow free and take memory
    // again in small amounts only.
    QBasicTimer trimTimer;
    bool trimmedSinceLastRequest = false;
    bool fileFailureReported = false;

protected:
    void timerEvent(QTimerEvent *event) override;
};

AgentCharacter::Private::Private(const acs::CharacterFile &characterFile,
                                 std::unique_ptr<speech::SpeechOutput> output)
    : file(characterFile)
    , pendingOutput(std::move(output))
{
    file.setImageCacheLimit(ImageCacheBytes);
    const acs::CharacterInfo &info = file.info();
    if (info.voice)
        languageId = info.voice->languageId ? info.voice->languageId : DefaultLanguage;
}

AgentCharacter::Private::~Private()
{
    // The player first: it must fall silent before anything it talks to goes.
    delete player;
    player = nullptr;
    delete balloonWindow;
    delete window;
}

void AgentCharacter::Private::init(AgentCharacter *owner)
{
    q = owner;
    const acs::CharacterInfo &info = file.info();
    balloon.reset(new AgentBalloon(owner));

    window = new AgentCharacterWindow(QSize(info.width, info.height));
    window->setWindowTitle(info.name(quint16(languageId)));
    balloonWindow = new AgentBalloonWindow(info.balloon.value_or(acs::BalloonInfo()));
    animator = new AgentAnimator(file, this);
    sound = new AgentSound(file, this);
    auto output = std::make_unique<MutableSpeechOutput>(std::move(pendingOutput));
    speechOutput = output.get();
    player = new speech::SpeechPlayer(std::move(output), this);

    // The file's own balloon settings, as the style word spells them.
    const acs::BalloonInfo look = info.balloon.value_or(acs::BalloonInfo());
    quint32 style = quint32(look.lines) << 24 | quint32(look.charactersPerLine) << 16;
    if (info.balloonEnabled() && info.balloon)
        style |= BalloonOn;
    if (info.balloonSizeToText())
        style |= BalloonSizeToText;
    if (info.balloonAutoHide())
        style |= BalloonAutoHide;
    if (info.balloonAutoPace())
        style |= BalloonAutoPace;
    balloon->m_style = style;
    balloonWindow->setStyle(style);

    connect(animator, &AgentAnimator::frameChanged, window, &AgentCharacterWindow::setImage);
    connect(animator, &AgentAnimator::finished, this, [this] { onAnimationFinished(); });
    connect(animator, &AgentAnimator::soundRequested, sound, &AgentSound::play);
    connect(animator, &AgentAnimator::frameFailed, this, [this](const QString &message) {
        if (std::exchange(fileFailureReported, true))
            return;
        Q_EMIT q->fileFailed(message);
    });
    connect(window, &AgentCharacterWindow::dragged, this, [this](const QPoint &topLeft) {
        left = toPosition(topLeft.x());
        top = toPosition(topLeft.y());
        if (balloonWindow->isVisible())
            balloonWindow->placeBeside(window->geometry());
    });
    connect(player, &speech::SpeechPlayer::wordStarted, this, [this](int offset, int length) {
        balloonWindow->reachWord(offset, length);
    });
    connect(player, &speech::SpeechPlayer::mouthChanged, this, [this](speech::MouthShape shape) {
        animator->setMouth(acs::MouthShape(quint8(shape)));
    });
    connect(player, &speech::SpeechPlayer::finished, this,
            [this](quint64 id) { onSpeechFinished(id); });
}

speech::SpeechVoice AgentCharacter::Private::voice() const
{
    return speechVoice(file.info(), quint16(languageId));
}

int AgentCharacter::Private::enqueue(AgentRequest::Kind kind, const QString &text, bool silent)
{
    AgentRequest request;
    request.kind = kind;
    request.text = text;
    request.silent = silent;
    request.id = nextRequestId();
    queue.push_back(request);
    noteQueue();
    Q_EMIT q->requestQueued(request);
    schedulePump();
    return request.id;
}

// A looping animation ends after one round only while requests wait behind
// it. The speaking animation keeps looping while its text is spoken: the
// speech, not the animation, decides when that request ends, and the mouth
// must move until then.
void AgentCharacter::Private::noteQueue()
{
    const bool speaking = current && current->kind == AgentRequest::Speak;
    animator->setOthersWaiting(!queue.empty() && !speaking);
}

void AgentCharacter::Private::stop(const std::function<bool(const AgentRequest &)> &matches)
{
    std::erase_if(queue, matches);
    noteQueue();
    if (!current || !matches(*current))
        return;
    switch (current->kind) {
    case AgentRequest::Speak:
        player->stop();
        animator->setMouth(std::nullopt);
        balloonWindow->finishText();
        hideBalloon();
        break;
    case AgentRequest::Play:
        animator->stop();
        break;
    case AgentRequest::Show:
    case AgentRequest::Hide:
        break;
    }
    complete();
}

void AgentCharacter::Private::hideNow()
{
    const auto showOrHide = [](const AgentRequest &request) {
        return request.kind == AgentRequest::Show || request.kind == AgentRequest::Hide;
    };
    std::erase_if(queue, showOrHide);
    noteQueue();
    idleTimer.stop();
    hideBalloon();
    if (!current || current->kind != AgentRequest::Speak)
        animator->stop();
    window->hide();
    if (current && (showOrHide(*current) || current->kind == AgentRequest::Play)) {
        if (current->kind == AgentRequest::Play)
            animator->stop();
        complete();
    }
}

// Requests start from the event loop, never inside the call that made them,
// so every call returns at once and a listener sees "queued" before "started".
void AgentCharacter::Private::schedulePump()
{
    if (pumpScheduled)
        return;
    pumpScheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        pumpScheduled = false;
        pump();
    }, Qt::QueuedConnection);
}

void AgentCharacter::Private::pump()
{
    if (current || queue.empty())
        return;
    idleTimer.stop();
    trimTimer.stop();
    trimmedSinceLastRequest = false;
    current = queue.front();
    queue.pop_front();
    noteQueue();
    const AgentRequest request = *current;
    const QPointer<AgentCharacter> self(q);
    Q_EMIT q->requestStarted(request);
    if (!self)
        return; // unloaded by a listener
    switch (request.kind) {
    case AgentRequest::Show:
        startShow();
        break;
    case AgentRequest::Hide:
        startHide();
        break;
    case AgentRequest::Speak:
        startSpeak(request.text);
        break;
    case AgentRequest::Play:
        startPlay(request.text);
        break;
    }
}

void AgentCharacter::Private::complete()
{
    if (!current)
        return;
    const AgentRequest done = *current;
    current.reset();
    waiting = Waiting::Nothing;
    const QPointer<AgentCharacter> self(q);
    Q_EMIT q->requestCompleted(done);
    if (!self)
        return;
    if (!queue.empty())
        schedulePump();
    else
        rest();
}

void AgentCharacter::Private::startShow()
{
    if (window->isVisible()) {
        complete();
        return;
    }
    const acs::CharacterInfo &info = file.info();
    const QStringList showing = info.stateAnimations(QStringLiteral("Showing"));
    const QStringList resting = info.stateAnimations(QStringLiteral("RestPose"));
    if (!showing.isEmpty())
        animator->showFirstFrame(showing.first());
    else if (!resting.isEmpty())
        animator->showFirstFrame(resting.first());
    window->setImage(animator->image());
    window->move(left, top);
    window->show();
    idleSince.start();
    waiting = Waiting::Show;
    if (!animator->playState(QStringLiteral("Showing")))
        complete();
}

void AgentCharacter::Private::startHide()
{
    hideBalloon();
    if (!window->isVisible()) {
        complete();
        return;
    }
    waiting = Waiting::Hide;
    if (!animator->playState(QStringLiteral("Hiding"))) {
        animator->stop();
        window->hide();
        complete();
    }
}

// A hidden character is still heard; it shows neither balloon nor mouth.
void AgentCharacter::Private::startSpeak(const QString &text)
{
    waiting = Waiting::Speech;
    balloonTimer.stop();
    const bool visible = window->isVisible();
    if (visible)
        animator->playState(QStringLiteral("Speaking"));
    if (visible && (balloon->m_style & BalloonOn) && !text.trimmed().isEmpty()) {
        balloonWindow->startText(text);
        balloonWindow->placeBeside(window->geometry());
        balloonWindow->show();
    } else {
        hideBalloon();
    }
    player->setVoice(voice());
    speechOutput->setMuted(current && current->silent);
    utterance = player->speak(text);
}

void AgentCharacter::Private::startPlay(const QString &animation)
{
    waiting = Waiting::Play;
    if (!window->isVisible() || !animator->play(animation))
        complete();
}

void AgentCharacter::Private::onAnimationFinished()
{
    switch (waiting) {
    case Waiting::Show:
    case Waiting::Play:
        complete();
        break;
    case Waiting::Hide:
        window->hide();
        complete();
        break;
    case Waiting::Rest:
        waiting = Waiting::Nothing;
        scheduleIdle();
        break;
    case Waiting::Idle:
        waiting = Waiting::Nothing;
        // An idle comes round only every few seconds, and composing its
        // frames afresh costs far less than a frame's time on screen.
        if (trimmedSinceLastRequest)
            releaseRestingMemory();
        scheduleIdle();
        break;
    case Waiting::Speech:
    case Waiting::Nothing:
        break; // the last frame stays up
    }
}

void AgentCharacter::Private::onSpeechFinished(quint64 id)
{
    if (waiting != Waiting::Speech || id != utterance)
        return;
    animator->setMouth(std::nullopt);
    balloonWindow->finishText();
    if (balloonWindow->isVisible() && (balloon->m_style & BalloonAutoHide))
        balloonTimer.start(BalloonHideMSecs, this);
    complete();
}

// With nothing left to do the character goes back to its resting pose and,
// after a while, idles.
void AgentCharacter::Private::rest()
{
    if (!window->isVisible())
        return;
    idleSince.start(); // idleness counts from the last request
    if (!trimmedSinceLastRequest && !trimTimer.isActive())
        trimTimer.start(TrimAfterRestMSecs, Qt::CoarseTimer, this);
    waiting = Waiting::Rest;
    if (!animator->playState(QStringLiteral("RestPose"))) {
        waiting = Waiting::Nothing;
        scheduleIdle();
    }
}

void AgentCharacter::Private::scheduleIdle()
{
    if (current || !queue.empty() || !window->isVisible())
        return;
    idleTimer.start(IdleMinMSecs + int(QRandomGenerator::global()->bounded(IdleMaxMSecs - IdleMinMSecs)),
                    Qt::CoarseTimer, this);
}

void AgentCharacter::Private::playIdle()
{
    if (current || !queue.empty() || !window->isVisible())
        return;
    const qint64 alone = idleSince.isValid() ? idleSince.elapsed() : 0;
    int level = alone >= IdleLevel3MSecs ? 3 : alone >= IdleLevel2MSecs ? 2 : 1;
    waiting = Waiting::Idle;
    for (; level >= 1; --level) {
        if (animator->playState(QStringLiteral("IdlingLevel%1").arg(level)))
            return;
    }
    waiting = Waiting::Nothing; // a character without idle animations just stands
}

// The decoded images and composed frames speed up speaking and the
// animations that follow one another; a resting character plays an idle only
// every few seconds and keeps neither between them.
void AgentCharacter::Private::releaseRestingMemory()
{
    file.clearImageCache();
    animator->clearFrameCache();
    releaseFreedMemory();
}

void AgentCharacter::Private::applyBalloonStyle(quint32 style)
{
    balloonWindow->setStyle(style);
    if (!(style & BalloonOn))
        hideBalloon();
    else if (balloonWindow->isVisible())
        balloonWindow->placeBeside(window->geometry());
}

void AgentCharacter::Private::placeWindows()
{
    if (!window->isVisible())
        return;
    window->move(left, top);
    if (balloonWindow->isVisible())
        balloonWindow->placeBeside(window->geometry());
}

void AgentCharacter::Private::hideBalloon()
{
    balloonTimer.stop();
    balloonWindow->hide();
}

void AgentCharacter::Private::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == idleTimer.timerId()) {
        idleTimer.stop();
        playIdle();
    } else if (event->timerId() == balloonTimer.timerId()) {
        hideBalloon();
    } else if (event->timerId() == trimTimer.timerId()) {
        trimTimer.stop();
        trimmedSinceLastRequest = true;
        releaseRestingMemory();
    } else {
        QObject::timerEvent(event);
    }
}

void AgentBalloon::setStyle(quint32 style)
{
    m_style = style;
    if (!m_owner)
        return;
    m_owner->d->applyBalloonStyle(style);
    Q_EMIT m_owner->balloonStyleChanged(style);
}

AgentCharacter::AgentCharacter(std::unique_ptr<Private> dd, QObject *parent)
    : QObject(parent)
    , d(std::move(dd))
{
    d->init(this);
}

AgentCharacter::~AgentCharacter()
{
    d.reset();
}

QString AgentCharacter::Name() const
{
    return d->file.info().name(quint16(d->languageId));
}

QString AgentCharacter::Description() const
{
    return d->file.info().description(quint16(d->languageId));
}

int AgentCharacter::LanguageID() const
{
    return d->languageId;
}

void AgentCharacter::setLanguageID(int languageId)
{
    d->languageId = languageId & 0xFFFF;
    d->window->setWindowTitle(Name());
}

qint16 AgentCharacter::Left() const
{
    return d->left;
}

qint16 AgentCharacter::Top() const
{
    return d->top;
}

void AgentCharacter::setLeft(qint16 left)
{
    d->left = left;
    d->placeWindows();
}

void AgentCharacter::setTop(qint16 top)
{
    d->top = top;
    d->placeWindows();
}

int AgentCharacter::Show()
{
    return d->enqueue(AgentRequest::Show, QString());
}

int AgentCharacter::Hide()
{
    return d->enqueue(AgentRequest::Hide, QString());
}

int AgentCharacter::Speak(const QString &text)
{
    return d->enqueue(AgentRequest::Speak, text);
}

int AgentCharacter::SpeakSilently(const QString &text)
{
    return d->enqueue(AgentRequest::Speak, text, true);
}

int AgentCharacter::Play(const QString &animation)
{
    return d->enqueue(AgentRequest::Play, animation);
}

void AgentCharacter::Stop(int requestId)
{
    d->stop([requestId](const AgentRequest &request) { return request.id == requestId; });
}

void AgentCharacter::StopAll()
{
    d->stop([](const AgentRequest &request) {
        return request.kind == AgentRequest::Speak || request.kind == AgentRequest::Play;
    });
}

void AgentCharacter::HideNow()
{
    d->hideNow();
}

AgentBalloon &AgentCharacter::Balloon()
{
    return *d->balloon;
}

bool AgentCharacter::isVisibleOnScreen() const
{
    return d->window->isVisible();
}

QStringList AgentCharacter::animationNames() const
{
    QStringList names;
    for (const acs::Animation &animation : d->file.animations())
        names.append(animation.name);
    return names;
}

QString AgentCharacter::currentAnimation() const
{
    return d->animator->currentAnimation();
}

bool AgentCharacter::isSpeaking() const
{
    return d->player->isSpeaking();
}

QList<AgentRequest> AgentCharacter::pendingRequests() const
{
    QList<AgentRequest> requests;
    if (d->current)
        requests.append(*d->current);
    requests.append(QList<AgentRequest>(d->queue.cbegin(), d->queue.cend()));
    return requests;
}

QWidget *AgentCharacter::characterWindow() const
{
    return d->window;
}

QWidget *AgentCharacter::balloonWindow() const
{
    return d->balloonWindow;
}

QStringList AgentCharacter::balloonLines() const
{
    return d->balloonWindow->isVisible() ? d->balloonWindow->visibleLines() : QStringList();
}

AgentCharacters::AgentCharacters(QObject *parent)
    : QObject(parent)
{
}

AgentCharacters::~AgentCharacters()
{
    for (const QPointer<AgentCharacter> &character : std::as_const(m_characters))
        delete character.data();
}

void AgentCharacters::setSpeechOutputFactory(SpeechOutputFactory factory)
{
    m_outputFactory = std::move(factory);
}

binary::ErrorOr<AgentCharacter *> AgentCharacters::Load(const QString &id, const QString &path)
{
    Unload(id);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return binary::Error(QStringLiteral("Agent: characters need a running window system"));
    acs::ErrorOr<acs::CharacterFile> file = acs::CharacterFile::open(path);
    if (file.isError())
        return file.error();
    const acs::CharacterInfo &info = file->info();
    if (info.width == 0 || info.height == 0)
        return acs::error(QStringLiteral("the character has no size"));
    std::unique_ptr<speech::SpeechOutput> output =
        m_outputFactory ? m_outputFactory() : speech::SpeechOutput::create();
    if (!output)
        output = speech::SpeechOutput::create(speech::SpeechOutput::Kind::Silent);
    auto d = std::make_unique<AgentCharacter::Private>(file.value(), std::move(output));
    auto *character = new AgentCharacter(std::move(d), this);
    m_characters.insert(id, character);
    return character;
}

void AgentCharacters::Unload(const QString &id)
{
    const QPointer<AgentCharacter> character = m_characters.take(id);
    // Deleting hides its windows and silences it at once, and its queued
    // requests go with it.
    delete character.data();
}

AgentCharacter *AgentCharacters::Character(const QString &id) const
{
    return m_characters.value(id).data();
}

AgentControl::AgentControl(QObject *parent)
    : QObject(parent)
    , m_characters(new AgentCharacters(this))
{
}

} // namespace agent
