#pragma once

#include "speech/speechtimeline.h"

#include <QVector>

#include <memory>
#include <span>

namespace speech {

// Where a player sends an utterance's sound, and the clock of what has been
// heard of it. One utterance at a time: begin(), write() as its samples
// arrive, end(). The player calls elapsedUSecs() regularly and fires the
// timeline's events by it; so the clock alone decides when words and mouths
// change and when the utterance is over.
class SpeechOutput
{
public:
    enum class Kind {
        Automatic, // the sound device when there is one, else silent
        Silent, // no sound; the clock runs at the speech's natural pace
    };

    // Automatic turns silent when the environment variable PARLENTA_SPEECH_SILENT
    // is set to anything but "0" or empty, as on a test machine.
    static std::unique_ptr<SpeechOutput> create(Kind kind = Kind::Automatic);

    virtual ~SpeechOutput();

    // A new utterance starts; its clock starts at 0.
    virtual void begin(int sampleRate) = 0;
    // The next samples of the utterance, in order.
    virtual void write(std::span<const qint16> samples) = 0;
    // How much of the utterance has been heard so far, in microseconds.
    virtual qint64 elapsedUSecs() = 0;
    // The player has reached the event (words and mouth changes, in order).
    virtual void eventReached(const SpeechEvent &event);
    // The utterance is over or was stopped: fall silent.
    virtual void end() = 0;
    // Whether samples are really played on a sound device.
    virtual bool isAudible() const { return false; }
};

// An output for tests and renderers: it keeps every sample and event it is
// given, in order, and its clock moves only when told to.
class CaptureSpeechOutput final : public SpeechOutput
{
public:
    void begin(int sampleRate) override;
    void write(std::span<const qint16> samples) override;
    qint64 elapsedUSecs() override;
    void eventReached(const SpeechEvent &event) override { m_events.append(event); }
    void end() override { ++m_ended; }

    // The clock of the current utterance; begin() sets it back to 0.
    void setElapsedUSecs(qint64 usecs) { m_elapsed = usecs; }
    // Moves the clock on as a sound device's clock moves: never past the sound
    // of the current utterance written so far, which a synthesizer on a busy
    // machine may not have made yet. Returns whether the clock moved.
    bool advanceUSecs(qint64 usecs);
    // How long the sound of the current utterance written so far lasts.
    qint64 writtenUSecs() const;
    // Lets every utterance run to its end as soon as it is there.
    void setRunFreely(bool free) { m_free = free; }

    int sampleRate() const { return m_sampleRate; }
    const QVector<qint16> &samples() const { return m_samples; } // of all utterances
    const QVector<SpeechEvent> &events() const { return m_events; } // of all utterances
    int begun() const { return m_begun; }
    int ended() const { return m_ended; }

private:
    int m_sampleRate = 0;
    qint64 m_elapsed = 0;
    bool m_free = false;
    QVector<qint16> m_samples;
    QVector<SpeechEvent> m_events;
    qint64 m_written = 0; // samples of the current utterance
    int m_begun = 0;
    int m_ended = 0;
};

} // namespace speech
