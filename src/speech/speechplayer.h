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
// thread, plays its audio as soon as the first of it is there, and follows one
// clock (the output's) to announce each word and mouth change as it is heard
// and the end of each text. Without a sound device the same happens silently
// at the speech's natural pace.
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
        bool synthesized = false;
        bool begun = false;
    };

    void onChunk(quint64 request, const SpeechChunk &chunk);
    void onSynthesized(quint64 request, const QString &voiceName);
    Item *find(quint64 id);
    void writePending(Item &item);
    void allowReadAhead(Item &item, qint64 heardSamples);
    void updateTimer();

    std::unique_ptr<SpeechOutput> m_output;
    SpeechSynthesizer *m_synthesizer = nullptr;
    SpeechVoice m_voice;
    std::deque<Item> m_queue; // the front one plays
    MouthShape m_mouth = MouthShape::Closed;
    quint64 m_generation = 0; // moves on at every stop(), so a tick can tell it was stopped
    QBasicTimer m_timer;
};

} // namespace speech
