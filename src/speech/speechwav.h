#pragma once

#include "binary/error.h"

#include <QString>

namespace speech {

struct SpeechUtterance;

// Writes the utterance's samples as a 16-bit mono PCM WAV file, or says why
// it could not ("WAV: cannot write <path>: <reason>").
binary::ErrorOr<void> writeWav(const QString &path, const SpeechUtterance &utterance);

} // namespace speech
