#pragma once

#include "acs/acsfile.h"

#include <QBasicTimer>
#include <QCache>
#include <QImage>
#include <QObject>
#include <QRandomGenerator>
#include <QSet>

#include <optional>

namespace agent {

// Plays a character's animations frame by frame on one timer: each frame for
// its own duration, branches taken with their probabilities, and a running
// animation left through its exit branches (or followed by its return
// animation) when another one is asked for. Between animations the last frame
// stays up and the timer sleeps, so a resting character costs nothing.
class AgentAnimator : public QObject
{
    Q_OBJECT

public:
    explicit AgentAnimator(const acs::CharacterFile &file, QObject *parent = nullptr);

    // Plays the animation after the current one has been left gracefully.
    // False, with nothing changed, when the file has no such animation.
    bool play(const QString &name);
    // Plays one of the state's animations, picked at random among those the
    // file has; false when it has none.
    bool playState(const QString &state);
    // Shows the first frame of the animation without playing it, so a window
    // about to appear does not show a stale picture.
    void showFirstFrame(const QString &name);
    // Stops at once and forgets every pending animation; no signal follows.
    void stop();
    // Forgets the composed frames; the one on screen stays.
    void clearFrameCache() { m_frames.clear(); }

    // Whether requests wait behind the animation asked for. While they do, a
    // looping animation is left through its exits the moment it would go
    // round again, so it plays through once and no more; with nothing
    // waiting it keeps looping (up to a bound) as a busy character does.
    void setOthersWaiting(bool waiting) { m_othersWaiting = waiting; }

    // The mouth overlay drawn on frames that have one; none while silent.
    void setMouth(std::optional<acs::MouthShape> mouth);

    bool isPlaying() const { return m_timer.isActive(); }
    QString currentAnimation() const;
    const QImage &image() const { return m_image; }

    // The frame a frame's branches lead to for a roll of 0 to 99: each branch
    // takes its percentage of the rolls, in order; 'next' takes the rest.
    static int branchTarget(const acs::Frame &frame, int roll, int next);

Q_SIGNALS:
    void frameChanged(const QImage &image);
    // The animation last asked for by play() or playState() has ended.
    void finished(const QString &animation);
    // A frame with a sound has come up.
    void soundRequested(int soundIndex);
    // A frame could not be drawn from the file (once for each such frame);
    // the frame before stays on screen.
    void frameFailed(const QString &message);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void startAnimation(int index);
    void enterFrame(int frame);
    void advance();
    int nextFrame(const acs::Frame &frame);
    void animationEnded();
    void render();
    const acs::Animation *current() const;

    acs::CharacterFile m_file;
    QBasicTimer m_timer;
    QRandomGenerator m_random;
    QCache<quint64, QImage> m_frames; // rendered frames, by animation/frame/mouth
    QSet<quint64> m_reportedFrames;   // broken frames already warned about
    QImage m_image;
    int m_animation = -1;
    int m_frame = -1;
    int m_target = -1;         // the animation asked for; -1 when it has ended
    int m_pendingTarget = -1;  // waits for the current one to be left
    bool m_exiting = false;    // following exit branches towards the end
    bool m_returned = true;    // the ended animation's return has been played
    bool m_inReturn = false;   // the animation playing is a return animation
    int m_steps = 0;           // frames shown of the current animation
    bool m_othersWaiting = false; // requests wait behind the animation asked for
    std::optional<acs::MouthShape> m_mouth;
};

} // namespace agent
