#pragma once

#include <QByteArray>
#include <QString>

namespace import {

// The encodings spreadsheets and flash-card programs save text in.
enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

// Decodes a text file: a byte order mark names UTF-8 or UTF-16 (and is
// dropped); without one, text that is valid UTF-8 is UTF-8 and anything else
// is Windows-1252, as spreadsheets on Windows save "CSV" by default.
QString decodeText(const QByteArray &bytes, TextEncoding *used = nullptr);

} // namespace import
