#include "speech/speechvoice.h"

#include <algorithm>
#include <cmath>

namespace speech {

namespace {

constexpr int MinimumRate = 80; // the synthesizer refuses slower speech
constexpr int MaximumRate = 450; // ...and faster
constexpr int NormalRate = 175;
constexpr int NormalPitch = 50;
constexpr double NormalPitchHz = 120.0; // about where the synthesizer's voices sit at 50
constexpr double PitchStepsPerOctave = 50.0;

struct VoiceRow
{
    quint16 id; // a whole LANGID, or a primary language (low 10 bits) alone
    const char *voice;
};

// Whole LANGIDs whose region has a voice of its own.
constexpr VoiceRow RegionVoices[] = {
    {0x0409, "en-us"},  {0x0809, "en-gb"},  {0x0C09, "en-gb"},   {0x1009, "en-us"},
    {0x1409, "en-gb"},  {0x1809, "en-gb"},  {0x2409, "en-029"},  {0x0416, "pt-br"},
    {0x0816, "pt"},     {0x040C, "fr-fr"},  {0x080C, "fr-be"},   {0x0C0C, "fr-fr"},
    {0x100C, "fr-ch"},  {0x040A, "es"},     {0x0C0A, "es"},      {0x0804, "cmn"},
    {0x0404, "cmn"},    {0x1004, "cmn"},    {0x0C04, "yue"},     {0x1404, "yue"},
    {0x041A, "hr"},     {0x081A, "sr"},     {0x0C1A, "sr"},      {0x141A, "bs"},
};

// Primary languages, for every other region.
constexpr VoiceRow LanguageVoices[] = {
    {0x01, "ar"}, {0x02, "bg"}, {0x03, "ca"}, {0x04, "cmn"}, {0x05, "cs"}, {0x06, "da"},
    {0x07, "de"}, {0x08, "el"}, {0x09, "en-us"}, {0x0A, "es-419"}, {0x0B, "fi"},
    {0x0C, "fr-fr"}, {0x0D, "he"}, {0x0E, "hu"}, {0x0F, "is"}, {0x10, "it"}, {0x11, "ja"},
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

} // namespace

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

int espeakRate(quint32 speed)
{
    if (speed == SpeechVoice::DefaultSpeed)
        return NormalRate;
    return int(std::clamp<quint32>(speed, MinimumRate, MaximumRate));
}

int espeakPitch(quint16 pitch)
{
    if (pitch == SpeechVoice::DefaultPitch || pitch == 0)
        return NormalPitch;
    const double steps = NormalPitch + PitchStepsPerOctave * std::log2(pitch / NormalPitchHz);
    return std::clamp(int(std::lround(steps)), 0, 99);
}

} // namespace speech
