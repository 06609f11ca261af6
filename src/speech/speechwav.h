#pragma once

#include <QString>

namespace speech {

struct SpeechUtterance;

// Writes the utterance's samples as a 16-bit mono PCM WAV file. On failure
// returns false and sets the message ("WAV: cannot write <path>: <reason>").
[[nodiscard]] bool writeWav(const QString &path, const SpeechUtterance &utterance,
                            QString *errorMessage = nullptr);

} // namespace speech
