#pragma once

#include "binary/error.h"
#include "import/sheet.h"

#include <QStringView>

namespace import {

// Splits text written by a spreadsheet as CSV or TSV into records. Fields
// are separated by `separator`; a field that begins with a double quote runs
// to the matching quote and may hold separators, doubled quotes and line
// breaks. Lines end in LF, CR LF or CR; blank lines are skipped. Each record
// is numbered by the line it starts on, counting the text's first line as
// `firstLine`. A quoted field that never ends is an error naming its line.
binary::ErrorOr<QList<Record>> splitDelimited(QStringView text, QChar separator, const QString &source,
                                              qint64 firstLine = 1, const Progress &progress = {});

// The separator the first line most likely uses: a tab, a semicolon or a
// comma (a semicolon where a spreadsheet's decimal comma pushed it in), and
// without any of them `fallback`.
QChar guessSeparator(QStringView text, QChar fallback);

// The error every reader returns when its progress callback cancels it.
binary::Error cancelledError(const QString &source);

} // namespace import
