#pragma once

#include <QString>

namespace speech {

// How a character speaks: its language and the speed and pitch its file asks for.
struct SpeechVoice
{
    // Values a character file uses for "not set: the engine's default".
    static constexpr quint32 DefaultSpeed = 0xFFFFFFFF;
    static constexpr quint16 DefaultPitch = 0xFFFF;

    quint16 languageId = 0x0409; // a Windows LANGID
    quint32 speed = DefaultSpeed; // words a minute
    quint16 pitch = DefaultPitch; // the voice's base pitch in hertz

    friend bool operator==(const SpeechVoice &, const SpeechVoice &) = default;
};

// The synthesizer voice for a Windows LANGID: the exact language and region
// where one exists, else the language, else US English.
QString espeakVoiceName(quint16 languageId);

// Speed is words a minute, which the synthesizer's rate already is (clamped to
// 80..450, unset: 175); pitch in hertz maps onto its 0..99 scale as
// 50 + 50 * log2(hz / 120), one octave per 50 steps around a 120 Hz voice (unset: 50).
int espeakRate(quint32 speed);
int espeakPitch(quint16 pitch);

} // namespace speech
