#pragma once

#include "speech/speechvoice.h"

namespace acs {
struct CharacterInfo;
}

namespace agent {

// How a character sounds: the voice its file describes (gender, pitch, speed)
// in the given language. A file without a voice, or with its voice output
// switched off, speaks with the language's default voice.
speech::SpeechVoice speechVoice(const acs::CharacterInfo &info, quint16 languageId);

} // namespace agent
