/*
 * Collects the synthesizer's chunks into one utterance and converts between sample counts and
 * microseconds at a given sample rate.
 */
#include "speech/speechtimeline.h"

namespace speech {

namespace {
constexpr qint64 USecsPerSecond = 1'000'000;
}

void SpeechUtterance::append(const SpeechChunk &chunk)
{
    // The first chunk with a rate sets the utterance's rate; later chunks are assumed to share it.
    if (sampleRate == 0)
        sampleRate = chunk.sampleRate;
    samples += chunk.samples;
    events += chunk.events;
}

qint64 SpeechUtterance::usecsForSamples(qint64 samples, int sampleRate)
{
    // A rate of zero or less gives 0 rather than a division by zero: 22050 samples at 22050 Hz
    // give 1 000 000 µs.
    return sampleRate > 0 ? samples * USecsPerSecond / sampleRate : 0;
}

qint64 SpeechUtterance::samplesForUSecs(qint64 usecs, int sampleRate)
{
    return usecs * sampleRate / USecsPerSecond;
}

} // namespace speech
