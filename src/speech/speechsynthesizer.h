#pragma once

#include "speech/speechtimeline.h"
#include "speech/speechvoice.h"

#include "binary/error.h"

#include <QObject>
#include <QSet>
#include <QStringList>

namespace speech {

// Turns texts into speech off the user-interface thread. All synthesizers of
// the program share one worker thread, which alone touches the engines (Flite
// and espeak-ng, whose state is global); requests run there one after another
// in the order they were made. A text is spoken as plain text: markup, phoneme
// brackets and control characters in it are never obeyed, only read out or
// passed over.
class SpeechSynthesizer : public QObject
{
    Q_OBJECT

public:
    explicit SpeechSynthesizer(QObject *parent = nullptr);
    ~SpeechSynthesizer() override; // drops this synthesizer's unfinished requests

    // Queues the text and returns at once with the request's number. Its audio
    // arrives in pieces as it is made (chunkReady, the first one long before the
    // rest is done), then synthesisFinished, on this object's thread.
    quint64 synthesize(const QString &text, const SpeechVoice &voice);

    // Drops a request: no further signal about it arrives.
    void cancel(quint64 request);

    // Lets the request's synthesis run until it has made this many samples in
    // all. Without it a request stops 30 seconds of speech ahead and waits (and
    // the requests behind it with it), so a text of any length takes bounded
    // memory; a player moves the limit on as it plays.
    void allowSamples(quint64 request, qint64 samples);

    // Speaks the whole text and returns it; blocks the calling thread meanwhile.
    // For rendering to a file, where nothing plays.
    static SpeechUtterance synthesizeNow(const QString &text, const SpeechVoice &voice);

    // Gives back the memory the engines hold only to speak quickly: the
    // voices' tables, read back when a voice next speaks. For a program at rest.
    static void releaseIdleMemory();

    // Whether every engine can speak, or why one cannot (espeak-ng's data
    // missing, say). Without espeak-ng, texts that Flite does not speak
    // become silent utterances with no events.
    static binary::ErrorOr<void> engineStatus();
    // The engines that can speak: "flite", "espeak-ng".
    static QStringList engineNames();

    // Which engine speaks the texts queued from now on, for the whole program
    // (automatic unless set).
    static void setEngineChoice(SpeechEngineChoice choice);

Q_SIGNALS:
    void chunkReady(quint64 request, const speech::SpeechChunk &chunk);
    void synthesisFinished(quint64 request, const QString &voiceName);

private:
    QSet<quint64> m_requests;
};

} // namespace speech
