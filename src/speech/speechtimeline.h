#pragma once

#include "speech/mouthshapes.h"

#include <QMetaType>
#include <QString>
#include <QVector>

namespace speech {

// Something that happens at a point of an utterance's audio.
struct SpeechEvent
{
    enum class Kind : quint8 { Word, Mouth };

    Kind kind = Kind::Word;
    qint64 sample = 0; // where in the utterance's samples it is heard
    int offset = 0; // Word: where the word begins in the spoken text, in UTF-16 units
    int length = 0; // Word: its length in UTF-16 units
    MouthShape mouth = MouthShape::Closed; // Mouth: the shape from this point on

    static SpeechEvent word(qint64 sample, int offset, int length)
    {
        return {Kind::Word, sample, offset, length, MouthShape::Closed};
    }
    static SpeechEvent mouthChange(qint64 sample, MouthShape shape)
    {
        return {Kind::Mouth, sample, 0, 0, shape};
    }
    friend bool operator==(const SpeechEvent &, const SpeechEvent &) = default;
};

// A piece of an utterance as the synthesizer produces it: the samples that
// follow the ones before, and the events heard within them (positions count
// from the start of the utterance, in order).
struct SpeechChunk
{
    int sampleRate = 0;
    QVector<qint16> samples;
    QVector<SpeechEvent> events;
    // How long the synthesizer had worked on the utterance when this piece
    // was done (waits for the player to catch up not counted): with the
    // samples made so far, the pace at which it makes speech on this machine
    // now.
    qint64 synthesisUSecs = 0;
};

// A whole spoken text: 16-bit mono samples and its timeline of word starts and
// mouth changes, in the order they are heard.
struct SpeechUtterance
{
    QString text;
    QString voiceName; // the synthesizer voice that really spoke it
    int sampleRate = 0;
    QVector<qint16> samples;
    QVector<SpeechEvent> events;

    void append(const SpeechChunk &chunk);
    qint64 durationUSecs() const { return usecsForSamples(samples.size(), sampleRate); }

    static qint64 usecsForSamples(qint64 samples, int sampleRate);
    static qint64 samplesForUSecs(qint64 usecs, int sampleRate);
};

} // namespace speech

Q_DECLARE_METATYPE(speech::SpeechChunk)
