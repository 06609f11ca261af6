#pragma once

#include <QList>
#include <QStringView>

namespace speech {

// A stretch of a text, in UTF-16 units.
struct TextPiece
{
    qsizetype offset = 0;
    qsizetype length = 0;

    friend bool operator==(const TextPiece &, const TextPiece &) = default;
};

// Cuts a text into the pieces an engine speaks one at a time: sentences, each
// ending after its closing punctuation, or at a line break. A sentence longer
// than maxLength is cut at its last comma, semicolon or blank before that
// length (or, with none, at the length itself), so a piece never grows beyond
// it. Pieces follow each other without gaps and together make the whole text.
QList<TextPiece> splitSentences(QStringView text, qsizetype maxLength);

} // namespace speech
