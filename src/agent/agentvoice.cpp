/*
 * Builds a character's speech voice from its file's voice description. The language always comes
 * from the caller. Gender, pitch and speed are added only when the file has a voice with output
 * enabled.
 */
#include "agent/agentvoice.h"

#include "acs/acstypes.h"

namespace agent {

speech::SpeechVoice speechVoice(const acs::CharacterInfo &info, quint16 languageId)
{
    speech::SpeechVoice voice;
    voice.languageId = languageId;
    if (!info.voice || !info.voiceOutputEnabled())
        return voice;
    const acs::VoiceInfo &described = *info.voice;
    switch (described.gender) {
    case acs::VoiceInfo::Female: voice.gender = speech::SpeechVoice::Gender::Female; break;
    case acs::VoiceInfo::Male: voice.gender = speech::SpeechVoice::Gender::Male; break;
    default: break;
    }
    if (described.hasPitch() && described.pitch > 0)
        voice.pitchHz = described.pitch;
    // Speeds of zero or above 0xFFFF leave wordsPerMinute at its default.
    if (described.hasSpeed() && described.speed > 0 && described.speed <= 0xFFFF)
        voice.wordsPerMinute = int(described.speed);
    return voice;
}

} // namespace agent
