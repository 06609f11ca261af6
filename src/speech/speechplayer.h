#pragma once

#include "speech/mouthshapes.h"
#include "speech/speechtimeline.h"
#include "speech/speechvoice.h"

#include <QBasicTimer>
#include <QObject>

#include <deque>
#include <memory>

namespace speech {

class SpeechOutput;
class SpeechSynthesizer;

// Speaks texts one after another: synthesizes each off the user-interface
// thread, plays its audio once enough of it is there to stay ahead of the
// device, and follows one clock (the output's) to announce each word and
// mouth change as it is heard and the end of each text. Without a sound
// device the same happens silently at the speech's natural pace.
//
// Enough is measured, not guessed: each piece of audio comes with the time
// the synthesizer took to make it, so the player knows how fast speech is
// being made on this machine now (on a quiet one some twenty times faster
// than it is heard, on a busy one perhaps slower). A text starts as soon as
// what is made lasts until the rest of it will be made at that pace, with a
// margin; so a quiet machine speaks at once and a busy one waits a moment
// rather than breaking the speech up with silences.
class SpeechPlayer : public QObject
{
    Q_OBJECT

public:
    // Plays through SpeechOutput::create(): the sound device, or silently.
    explicit SpeechPlayer(QObject *parent = nullptr);
    // Plays through the given output, such as a capture for tests.
    explicit SpeechPlayer(std::unique_ptr<SpeechOutput> output, QObject *parent = nullptr);
    ~SpeechPlayer() override;

    // The voice of the texts queued from now on.
    void setVoice(const SpeechVoice &voice) { m_voice = voice; }
    SpeechVoice voice() const { return m_voice; }

    // Queues a text behind the ones before and returns its number at once. Every
    // text, an empty one too, is announced by started() and, when its timeline
    // has been heard to the end, finished(), exactly once each.
    quint64 speak(const QString &text);

    // Falls silent at once and forgets every queued text. No further signal is
    // emitted about them, so it is safe on the way to destroying the listener.
    void stop();

    bool isSpeaking() const { return !m_queue.empty(); }
    SpeechOutput *output() const { return m_output.get(); }

public Q_SLOTS:
    // Reads the clock and announces what has been reached; runs by itself on a
    // timer while speaking, and may be called at any time (tests driving the
    // clock of a capture output call it after moving the clock).
    void tick();

Q_SIGNALS:
    void started(quint64 utterance);
    // A word of the current text begins, at offset and length in UTF-16 units.
    void wordStarted(int offset, int length);
    void mouthChanged(speech::MouthShape shape);
    void finished(quint64 utterance);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Item
    {
        quint64 id = 0; // the player's number, also the synthesizer's request
        int sampleRate = 0;
        QVector<qint16> unwritten; // samples not yet handed to the output
        qint64 totalSamples = 0; // arrived so far; all of them once synthesized
        QVector<SpeechEvent> events; // those not yet reached, in order
        qsizetype nextEvent = 0;
        qint64 allowed = 0; // samples the synthesizer may make ahead
        qint64 synthesisUSecs = 0; // the synthesizer's work on totalSamples
        qsizetype textLength = 0;
        double secondsPerCharacter = 0; // the voice's pace, until the text's own is known
        qint64 paceSample = 0; // a word heard at this sample starts at paceOffset
        int paceOffset = 0;
        bool synthesized = false;
        bool begun = false;
    };

    void onChunk(quint64 request, const SpeechChunk &chunk);
    void onSynthesized(quint64 request, const QString &voiceName);
    Item *find(quint64 id);
    void writePending(Item &item);
    void allowReadAhead(Item &item, qint64 heardSamples);
    bool staysAhead(const Item &item) const;
    void updateTimer();

    std::unique_ptr<SpeechOutput> m_output;
    SpeechSynthesizer *m_synthesizer = nullptr;
    SpeechVoice m_voice;
    std::deque<Item> m_queue; // the front one plays
    MouthShape m_mouth = MouthShape::Closed;
    quint64 m_generation = 0; // moves on at every stop(), so a tick can tell it was stopped
    QBasicTimer m_timer;
};

// Whether a text can start playing with madeSamples of it ready, made in
// synthesisUSecs of the synthesizer's work, when the whole of it is expected
// to last expectedSeconds: true when, at that pace and with a margin, the
// rest is made before the device needs it.
bool startsWithoutGaps(qint64 madeSamples, qint64 synthesisUSecs, int sampleRate, double expectedSeconds);

} // namespace speech
