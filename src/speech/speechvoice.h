#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace speech {

// How a text should sound. Every part is optional; what is left out is the
// chosen voice's own.
struct SpeechVoice
{
    enum class Gender : quint8 { Unknown, Female, Male };

    quint16 languageId = 0x0409; // a Windows LANGID
    Gender gender = Gender::Unknown;
    std::optional<int> pitchHz; // the speaking pitch asked for, in hertz
    std::optional<int> wordsPerMinute;
    // An engine's voice asked for by name ("cmu_us_awb", "de"); empty: the
    // voice follows from the language and gender.
    QString name;

    friend bool operator==(const SpeechVoice &, const SpeechVoice &) = default;
};

// Which synthesizer speaks. Automatic takes the one that speaks the language
// best: Flite for English, espeak-ng for everything else. A choice that cannot
// speak a text (the engine or its voice missing) falls back to espeak-ng.
enum class SpeechEngineChoice : quint8 { Automatic, Flite, EspeakNg };

// "auto", "flite" or "espeak-ng" (any case); nothing for anything else.
std::optional<SpeechEngineChoice> speechEngineChoiceFromName(QStringView name);

// Whether the LANGID's primary language is English (0x0409, 0x0809, ...).
bool isEnglish(quint16 languageId);

// Which of an engine's voices speaks: a woman's, a man's, or the language's
// default. The gender decides, as long as the pitch the voice is to speak at
// suits that voice: a man pitched above 170 Hz speaks with the woman's voice,
// which stays clear there, and a woman pitched below 150 Hz with the man's.
// Without a gender, the pitch decides (from 150 Hz up a woman's); with
// neither, the default.
enum class VoiceKind : quint8 { Default, Female, Male };
VoiceKind voiceKind(const SpeechVoice &voice);

// The median pitch a voice should speak at, in hertz, when the voice asks for
// one: kept in a natural speaking range (88 to 300 Hz; a voice pressed much
// lower is hard to make out) while a higher pitch asked for always gives a
// higher pitch, whatever the gender, so characters keep their order from
// deep to high. Nothing when no pitch is asked for: the voice's own then.
std::optional<double> speakingPitchHz(const SpeechVoice &voice);

// The words a minute a voice speaks at: what it asks for within 50..400, else
// an unhurried 160.
int speakingWordsPerMinute(const SpeechVoice &voice);

// espeak-ng's voice for a Windows LANGID: the exact language and region where
// one exists, else the language, else US English.
QString espeakVoiceName(quint16 languageId);

// espeak-ng's rate and 0..99 pitch setting for the voice.
int espeakRate(const SpeechVoice &voice);
// The pause espeak-ng adds after each word, in 10 ms units: what slows it
// below its slowest rate.
int espeakWordGap(const SpeechVoice &voice);
int espeakPitch(const SpeechVoice &voice);

} // namespace speech
