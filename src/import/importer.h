#pragma once

#include "binary/error.h"
#include "import/sheet.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace import {

// How to read a file; every member may be left to the importer.
struct ReadOptions
{
    std::optional<Format> format;     // unset: from the file's contents and name
    std::optional<bool> headerRow;    // CSV / TSV: unset: guessed from the first row
    std::optional<QChar> separator;   // CSV / TSV: unset: guessed from the first row
    Progress progress;                // called while reading; returning false cancels
};

// The format a file most likely has, from its first bytes and its name.
Format detectFormat(const QByteArray &head, const QString &fileName);

// Reads any file the importer knows into a sheet of records. Every error
// names the file and, for a fault in a record, its line (or note).
binary::ErrorOr<Sheet> readSheet(const QString &path, const ReadOptions &options = {});

// The same for a file already in memory; `source` names it in messages.
binary::ErrorOr<Sheet> readSheetBytes(const QByteArray &bytes, const QString &source, const ReadOptions &options = {});

// The flash cards of a sheet, taking the question and the answer from the
// given columns. Records with nothing in them are skipped; an empty
// question, a missing answer or an id that an earlier record already had is
// an error that names the record's line.
binary::ErrorOr<QList<Question>> questionsOf(const Sheet &sheet, int questionColumn, int answerColumn);

// The same with the columns the sheet suggests.
binary::ErrorOr<QList<Question>> questionsOf(const Sheet &sheet);

} // namespace import
