#include "speech/speechvoice.h"

#include <algorithm>
#include <cmath>

namespace speech {

namespace {

constexpr int MinimumRate = 80; // espeak-ng refuses slower speech
constexpr int MaximumRate = 450; // ...and faster
// espeak-ng speaks about a tenth faster than the rate it is given, counted
// as words over the sound of whole quiz questions, their pauses at commas and
// between sentences included; its rate is scaled down to match.
constexpr double EspeakRatePerWordsPerMinute = 0.9;
// Below its slowest rate espeak-ng is slowed by pauses between words. At that
// rate a word takes about this long, its share of the pauses at commas and
// between sentences included...
constexpr double EspeakSlowestWordSeconds = 0.75;
// ...and each step of pause adds this much (measured on quiz sentences).
constexpr double EspeakGapStepSeconds = 0.027;
constexpr int NormalPitch = 50;

// The range a speaking voice is kept in, the same for every gender so that
// a higher pitch asked for is heard higher whoever asks. A pitch inside it is
// used as it is; beyond its ends it is pressed softly towards them. Flite's
// kal16 speaks at about 95 Hz of its own and grows hard to make out when moved
// much lower (a recogniser heard 118 of 174 words at 80 Hz against 134 at its
// own pitch), so the deepest voices keep just below it.
constexpr double LowestPitchHz = 88.0;
constexpr double LowKneeHz = 100.0;
constexpr double HighKneeHz = 280.0;
constexpr double HighestPitchHz = 300.0;
// A man's voice speaks up to here: higher, it stops sounding like one and the
// male voices grow hard to understand (Flite's kal16 loses a fifth of its
// words at 280 Hz, and espeak-ng's male voices reach no higher).
constexpr double MaleVoiceHighestHz = 170.0;
// A woman's voice speaks from here up; Flite's slt moved lower grows rough.
constexpr double FemaleVoiceLowestHz = 150.0;
// Without a gender, a pitch from here up asks for a woman's voice.
constexpr int FemaleFromHz = 150;

// espeak-ng's pitch setting against the median pitch heard, measured for its
// male voices and its female variant on a pair of English sentences (other
// languages lie within a few hertz).
struct PitchPoint
{
    int setting;
    double hz;
};
constexpr PitchPoint EspeakMaleCurve[] = {
    {0, 68}, {15, 75}, {30, 84}, {45, 97}, {60, 112}, {75, 130}, {90, 154}, {99, 170},
};
constexpr PitchPoint EspeakFemaleCurve[] = {
    {0, 146}, {15, 161}, {30, 179}, {45, 202}, {60, 230}, {75, 266}, {90, 306}, {99, 339},
};

template <size_t N>
int settingForPitch(const PitchPoint (&curve)[N], double hz)
{
    if (hz <= curve[0].hz)
        return curve[0].setting;
    for (size_t i = 1; i < N; ++i) {
        if (hz <= curve[i].hz) {
            const double t = (hz - curve[i - 1].hz) / (curve[i].hz - curve[i - 1].hz);
            return int(std::lround(curve[i - 1].setting + t * (curve[i].setting - curve[i - 1].setting)));
        }
    }
    return curve[N - 1].setting;
}

constexpr int MinimumWordsPerMinute = 50;
constexpr int MaximumWordsPerMinute = 400;
constexpr int NormalWordsPerMinute = 160;

struct VoiceRow
{
    quint16 id; // a whole LANGID, or a primary language (low 10 bits) alone
    const char *voice;
};

// Whole LANGIDs whose region has a voice of its own. Names are espeak-ng's
// voice files: British English is "en" and French of France "fr" ("en-gb"
// and "fr-fr" name no voice, and espeak-ng would speak US English instead).
constexpr VoiceRow RegionVoices[] = {
    {0x0409, "en-us"},  {0x0809, "en"},     {0x0C09, "en"},     {0x1009, "en-us"},
    {0x1409, "en"},     {0x1809, "en"},     {0x2409, "en-029"}, {0x0416, "pt-br"},
    {0x0816, "pt"},     {0x040C, "fr"},     {0x080C, "fr-be"},  {0x0C0C, "fr"},
    {0x100C, "fr-ch"},  {0x040A, "es"},     {0x0C0A, "es"},     {0x0804, "cmn"},
    {0x0404, "cmn"},    {0x1004, "cmn"},    {0x0C04, "yue"},    {0x1404, "yue"},
    {0x041A, "hr"},     {0x081A, "sr"},     {0x0C1A, "sr"},     {0x141A, "bs"},
};

// Primary languages, for every other region.
constexpr VoiceRow LanguageVoices[] = {
    {0x01, "ar"}, {0x02, "bg"}, {0x03, "ca"}, {0x04, "cmn"}, {0x05, "cs"}, {0x06, "da"},
    {0x07, "de"}, {0x08, "el"}, {0x09, "en-us"}, {0x0A, "es-419"}, {0x0B, "fi"},
    {0x0C, "fr"}, {0x0D, "he"}, {0x0E, "hu"}, {0x0F, "is"}, {0x10, "it"}, {0x11, "ja"},
    {0x12, "ko"}, {0x13, "nl"}, {0x14, "nb"}, {0x15, "pl"}, {0x16, "pt"}, {0x18, "ro"},
    {0x19, "ru"}, {0x1A, "hr"}, {0x1B, "sk"}, {0x1C, "sq"}, {0x1D, "sv"}, {0x1E, "th"},
    {0x1F, "tr"}, {0x20, "ur"}, {0x21, "id"}, {0x22, "uk"}, {0x23, "be"}, {0x24, "sl"},
    {0x25, "et"}, {0x26, "lv"}, {0x27, "lt"}, {0x29, "fa"}, {0x2A, "vi"}, {0x2B, "hy"},
    {0x2C, "az"}, {0x2D, "eu"}, {0x2F, "mk"}, {0x36, "af"}, {0x37, "ka"}, {0x39, "hi"},
    {0x3C, "ga"}, {0x3E, "ms"}, {0x3F, "kk"}, {0x41, "sw"}, {0x45, "bn"}, {0x46, "pa"},
    {0x47, "gu"}, {0x49, "ta"}, {0x4A, "te"}, {0x4B, "kn"}, {0x4C, "ml"}, {0x4E, "mr"},
    {0x52, "cy"}, {0x61, "ne"}, {0x6E, "lb"},
};

constexpr const char *FallbackVoice = "en-us";
constexpr quint16 PrimaryLanguageMask = 0x03FF;
constexpr quint16 English = 0x09;

struct ChoiceName
{
    SpeechEngineChoice choice;
    const char *name;
};
constexpr ChoiceName ChoiceNames[] = {
    {SpeechEngineChoice::Automatic, "auto"},
    {SpeechEngineChoice::Flite, "flite"},
    {SpeechEngineChoice::EspeakNg, "espeak-ng"},
};

} // namespace

std::optional<SpeechEngineChoice> speechEngineChoiceFromName(QStringView name)
{
    for (const ChoiceName &row : ChoiceNames) {
        if (name.trimmed().compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.choice;
    }
    return std::nullopt;
}

bool isEnglish(quint16 languageId)
{
    return (languageId & PrimaryLanguageMask) == English;
}

namespace {
// The pitch to speak at, whoever asks.
std::optional<double> pitchInRange(const SpeechVoice &voice)
{
    if (!voice.pitchHz || *voice.pitchHz <= 0)
        return std::nullopt;
    double hz = *voice.pitchHz;
    if (hz < LowKneeHz)
        hz = LowestPitchHz + (LowKneeHz - LowestPitchHz) * hz / LowKneeHz;
    else if (hz > HighKneeHz)
        hz = HighestPitchHz - (HighestPitchHz - HighKneeHz) * HighKneeHz / hz;
    return hz;
}
} // namespace

VoiceKind voiceKind(const SpeechVoice &voice)
{
    const std::optional<double> pitch = pitchInRange(voice);
    switch (voice.gender) {
    case SpeechVoice::Gender::Female:
        return pitch && *pitch < FemaleVoiceLowestHz ? VoiceKind::Male : VoiceKind::Female;
    case SpeechVoice::Gender::Male:
        return pitch && *pitch > MaleVoiceHighestHz ? VoiceKind::Female : VoiceKind::Male;
    case SpeechVoice::Gender::Unknown:
        break;
    }
    if (!voice.pitchHz || *voice.pitchHz <= 0)
        return VoiceKind::Default;
    return *voice.pitchHz >= FemaleFromHz ? VoiceKind::Female : VoiceKind::Male;
}

std::optional<double> speakingPitchHz(const SpeechVoice &voice)
{
    return pitchInRange(voice);
}

int speakingWordsPerMinute(const SpeechVoice &voice)
{
    if (!voice.wordsPerMinute || *voice.wordsPerMinute <= 0)
        return NormalWordsPerMinute;
    return std::clamp(*voice.wordsPerMinute, MinimumWordsPerMinute, MaximumWordsPerMinute);
}

QString espeakVoiceName(quint16 languageId)
{
    for (const VoiceRow &row : RegionVoices) {
        if (row.id == languageId)
            return QString::fromLatin1(row.voice);
    }
    const quint16 primary = languageId & PrimaryLanguageMask;
    for (const VoiceRow &row : LanguageVoices) {
        if (row.id == primary)
            return QString::fromLatin1(row.voice);
    }
    return QString::fromLatin1(FallbackVoice);
}

int espeakRate(const SpeechVoice &voice)
{
    const double rate = speakingWordsPerMinute(voice) * EspeakRatePerWordsPerMinute;
    return std::clamp(int(std::lround(rate)), MinimumRate, MaximumRate);
}

int espeakWordGap(const SpeechVoice &voice)
{
    const double rate = speakingWordsPerMinute(voice) * EspeakRatePerWordsPerMinute;
    if (rate > MinimumRate)
        return 0;
    // The rest of a word's time, beyond what the slowest rate takes, as a pause.
    const double wanted = 60.0 / speakingWordsPerMinute(voice);
    return std::max(1, int(std::lround((wanted - EspeakSlowestWordSeconds) / EspeakGapStepSeconds)));
}

int espeakPitch(const SpeechVoice &voice)
{
    const std::optional<double> hz = speakingPitchHz(voice);
    if (!hz)
        return NormalPitch;
    return voiceKind(voice) == VoiceKind::Female ? settingForPitch(EspeakFemaleCurve, *hz)
                                                  : settingForPitch(EspeakMaleCurve, *hz);
}

} // namespace speech
