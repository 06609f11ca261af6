#pragma once

#include "speech/speechtimeline.h"
#include "speech/speechvoice.h"

#include "binary/error.h"

#include <QString>

#include <memory>
#include <span>

namespace speech {

// Where an engine puts what it makes while it speaks one text. Positions count
// in samples from the start of the text, and events come in the order heard.
class SpeechSink
{
public:
    virtual ~SpeechSink() = default;

    virtual void addEvent(const SpeechEvent &event) = 0;
    // False: stop speaking this text (it was dropped or the program ends).
    virtual bool addSamples(std::span<const qint16> samples) = 0;
};

// A speech synthesizer behind one face. Every engine is used from one thread
// only, the synthesizers' worker, and may keep global state.
class SpeechEngine
{
public:
    virtual ~SpeechEngine() = default;

    // "flite", "espeak-ng".
    virtual QString name() const = 0;
    // The engine's voice for the description, or empty when it has none that
    // fits (another language, a name it does not know).
    virtual QString voiceFor(const SpeechVoice &voice) const = 0;
    virtual int sampleRate(const QString &voiceName) const = 0;
    // Speaks the text with the voice voiceFor() named, as plain text: markup
    // and control characters in it are never obeyed. Returns when it is all
    // spoken or the sink asked to stop.
    virtual void speak(const QString &text, const QString &voiceName, const SpeechVoice &voice,
                       SpeechSink &sink) = 0;
};

// The engines of the program; each starts its library on the calling thread.
// Flite is linked in and always starts.
std::unique_ptr<SpeechEngine> createFliteEngine();
// Drops the loaded Flite voices' read-only pages (their sound units and
// lexicon) from the process's memory; they come back from the file cache when
// a voice speaks again. Safe from any thread, at any time.
void releaseFliteVoicePages();
// espeak-ng, or why it cannot speak (its data or its English voice missing).
binary::ErrorOr<std::unique_ptr<SpeechEngine>> createEspeakEngine();

} // namespace speech
