#include "agent/agentanimator.h"

#include <QTimerEvent>

namespace agent {

namespace {
// The shortest time a frame stays up; frames of duration 0 would otherwise
// turn the timer into a busy loop.
constexpr int MinFrameMSecs = 10;
// A looping animation asked for by a request is left through its exits after
// this many frames, so no file can hold up the requests behind it for ever.
constexpr int MaxSteps = 600;
// Exit branches that lead in circles are cut off after this many frames.
constexpr int MaxExitSteps = 100;
// Rendered frames kept, in kilobytes: the few frames a looping animation
// (the rest pose, a dozing idle) shows over and over, 8 frames of a
// 128-pixel character. A frame not kept is composed again in well under a
// millisecond (every frame of a 2 MB character, images decoded afresh, takes
// about 27 ms of processor time for 967 frames), so more would cost memory
// and gain nothing visible.
constexpr int FrameCacheKBytes = 512;
} // namespace

AgentAnimator::AgentAnimator(const acs::CharacterFile &file, QObject *parent)
    : QObject(parent)
    , m_file(file)
    , m_random(QRandomGenerator::global()->generate())
    , m_frames(FrameCacheKBytes)
{
}

const acs::Animation *AgentAnimator::current() const
{
    const QList<acs::Animation> &animations = m_file.animations();
    return m_animation >= 0 && m_animation < animations.size() ? &animations[m_animation] : nullptr;
}

QString AgentAnimator::currentAnimation() const
{
    const acs::Animation *animation = current();
    return animation ? animation->name : QString();
}

bool AgentAnimator::playState(const QString &state)
{
    QList<int> candidates;
    for (const QString &name : m_file.info().stateAnimations(state)) {
        const int index = m_file.animationIndex(name);
        if (index >= 0 && !m_file.animations()[index].frames.isEmpty())
            candidates.append(index);
    }
    if (candidates.isEmpty())
        return false;
    return play(m_file.animations()[candidates[int(m_random.bounded(candidates.size()))]].name);
}

bool AgentAnimator::play(const QString &name)
{
    const int index = m_file.animationIndex(name);
    if (index < 0 || m_file.animations()[index].frames.isEmpty())
        return false;
    m_target = index;
    const acs::Animation *running = current();
    if (running && isPlaying()) {
        switch (running->transition) {
        case acs::TransitionType::ExitBranches:
            m_exiting = true;
            m_steps = 0;
            m_pendingTarget = index;
            return true;
        case acs::TransitionType::ReturnAnimation:
            m_timer.stop();
            m_pendingTarget = index;
            animationEnded();
            return true;
        case acs::TransitionType::None:
            break;
        }
        // Cut short at once: whatever waited for the running animation to end
        // (a request it was returning for) is superseded by this one, or the
        // old one would play after it and this one would never be reported
        // as finished.
        m_pendingTarget = -1;
        startAnimation(index);
        return true;
    }
    const int back = running && running->transition == acs::TransitionType::ReturnAnimation
        ? m_file.animationIndex(running->returnAnimation) : -1;
    if (!m_returned && back >= 0 && back != m_animation) {
        m_pendingTarget = index;
        startAnimation(back);
        m_inReturn = true;
        return true;
    }
    startAnimation(index);
    return true;
}

void AgentAnimator::showFirstFrame(const QString &name)
{
    const int index = m_file.animationIndex(name);
    if (index < 0 || m_file.animations()[index].frames.isEmpty())
        return;
    stop();
    m_animation = index;
    m_frame = 0;
    render();
}

void AgentAnimator::stop()
{
    m_timer.stop();
    m_target = -1;
    m_pendingTarget = -1;
    m_exiting = false;
    m_returned = true;
}

void AgentAnimator::setMouth(std::optional<acs::MouthShape> mouth)
{
    if (m_mouth == mouth)
        return;
    m_mouth = mouth;
    render();
}

void AgentAnimator::startAnimation(int index)
{
    m_animation = index;
    m_exiting = false;
    m_returned = true;
    m_inReturn = false;
    m_steps = 0;
    enterFrame(0);
}

void AgentAnimator::enterFrame(int frame)
{
    const acs::Animation *animation = current();
    if (!animation || frame < 0 || frame >= animation->frames.size()) {
        animationEnded();
        return;
    }
    m_frame = frame;
    ++m_steps;
    const acs::Frame &data = animation->frames[frame];
    render();
    if (data.hasSound())
        Q_EMIT soundRequested(data.soundIndex);
    m_timer.start(qMax(MinFrameMSecs, int(data.duration) * 10), Qt::CoarseTimer, this);
}

int AgentAnimator::nextFrame(const acs::Frame &frame)
{
    if (m_exiting)
        return frame.hasExitFrame() ? frame.exitFrame : m_frame + 1;
    if (!frame.branches.isEmpty())
        return branchTarget(frame, int(m_random.bounded(100)), m_frame + 1);
    return m_frame + 1;
}

int AgentAnimator::branchTarget(const acs::Frame &frame, int roll, int next)
{
    int sum = 0;
    for (const acs::Branch &branch : frame.branches) {
        sum += branch.probability;
        if (roll < sum)
            return branch.frameIndex;
    }
    return next;
}

void AgentAnimator::advance()
{
    const acs::Animation *animation = current();
    if (!animation || m_frame < 0 || m_frame >= animation->frames.size()) {
        animationEnded();
        return;
    }
    if (m_exiting && m_steps > MaxExitSteps) {
        animationEnded();
        return;
    }
    if (!m_exiting && m_steps > MaxSteps && m_target == m_animation) {
        m_exiting = true;
        m_steps = 0;
    }
    int next = nextFrame(animation->frames[m_frame]);
    if (!m_exiting && next <= m_frame && m_othersWaiting && m_target == m_animation) {
        // Going round again while others wait: leave instead.
        m_exiting = true;
        m_steps = 0;
        next = nextFrame(animation->frames[m_frame]);
    }
    enterFrame(next);
}

void AgentAnimator::animationEnded()
{
    m_timer.stop();
    m_exiting = false;
    const acs::Animation *ended = current();
    const int back = ended && ended->transition == acs::TransitionType::ReturnAnimation
        ? m_file.animationIndex(ended->returnAnimation) : -1;
    m_returned = back < 0 || back == m_animation;
    if (m_pendingTarget >= 0) {
        const int next = m_pendingTarget;
        if (!m_returned && !m_inReturn) {
            startAnimation(back);
            m_inReturn = true; // a return animation's own return is never played
            return;
        }
        m_pendingTarget = -1;
        startAnimation(next);
        return;
    }
    if (m_target >= 0 && m_target == m_animation) {
        m_target = -1;
        Q_EMIT finished(ended ? ended->name : QString());
    }
}

void AgentAnimator::render()
{
    const acs::Animation *animation = current();
    if (!animation || m_frame < 0 || m_frame >= animation->frames.size())
        return;
    const acs::Frame &frame = animation->frames[m_frame];
    // A frame without pictures (the last frame of many animations, a frame
    // that only plays a sound or branches) leaves the picture on screen.
    if (frame.images.isEmpty())
        return;
    std::optional<acs::MouthShape> mouth = m_mouth;
    if (mouth && !frame.overlay(*mouth))
        mouth.reset();
    const quint64 key = (quint64(m_animation) << 32) | (quint64(m_frame) << 8)
        | (mouth ? quint64(*mouth) + 1 : 0);
    if (QImage *cached = m_frames.object(key)) {
        m_image = *cached;
    } else {
        acs::ErrorOr<QImage> rendered = m_file.renderFrame(*animation, m_frame, mouth);
        if (rendered.isError()) {
            // A broken frame comes up again every time its animation plays:
            // one line about it is enough.
            const quint64 frameKey = (quint64(m_animation) << 32) | quint64(m_frame);
            if (!m_reportedFrames.contains(frameKey)) {
                m_reportedFrames.insert(frameKey);
                qWarning("%s", qPrintable(rendered.errorMessage()));
                Q_EMIT frameFailed(rendered.errorMessage());
            }
            return; // a broken frame leaves the one before on screen
        }
        m_image = rendered.value();
        m_frames.insert(key, new QImage(m_image), qMax<qsizetype>(1, m_image.sizeInBytes() / 1024));
    }
    Q_EMIT frameChanged(m_image);
}

void AgentAnimator::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId())
        advance();
    else
        QObject::timerEvent(event);
}

} // namespace agent
