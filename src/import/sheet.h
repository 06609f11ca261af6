#pragma once

#include "import/textdecoding.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace import {

// Limits that keep a hostile file from filling the memory: far beyond any
// deck people keep, far below what the program can hold.
inline constexpr qsizetype MaxColumns = 256;
inline constexpr qsizetype MaxRecords = 1'000'000;

// The largest text file (CSV, TSV, note export, vocabulary file) and the
// largest deck package the importer reads. A hundred thousand flash cards
// take a few tens of megabytes; a deck package also carries its pictures
// and sounds, which are skipped.
inline constexpr qint64 MaxTextFileSize = 64 * 1024 * 1024;
inline constexpr qint64 MaxPackageSize = 256 * 1024 * 1024;

// The kinds of file the importer reads.
enum class Format {
    Delimited,   // CSV or TSV as spreadsheets write them
    AnkiText,    // Anki's plain-text note export
    AnkiPackage, // Anki deck package (.apkg)
    Kvtml,       // KWordQuiz / Parley vocabulary file
};

// One record of a source file: its fields in column order and where it
// begins, counted in the sheet's unit (a line of a text file, a note of a
// deck). `id` is the record's own identifier when the source has one (an
// "ID" column, a vocabulary entry's id, a note's id), otherwise empty.
struct Record
{
    qint64 line = 0;
    QStringList fields;
    QString id;
};

// A source file read into columns and records, before the question and
// answer columns are chosen.
struct Sheet
{
    QString source;               // the file's name, which every message starts with
    Format format = Format::Delimited;
    QString unit = QStringLiteral("line"); // what Record::line counts
    QStringList columns;          // a name for every column
    QList<Record> records;
    bool headerRow = false;       // the first line named the columns
    int questionColumn = 0;       // the columns that most likely hold
    int answerColumn = 1;         //   the question and the answer
    int skippedMedia = 0;         // media files of a deck, not imported
    // How a text file's bytes were decoded; unset for a deck package and a
    // vocabulary file, which name their own encoding.
    std::optional<TextEncoding> encoding;
};

// One imported flash card and where it came from.
struct Question
{
    QString question;
    QString answer;
    qint64 line = 0;
};

// Called now and then while a file is read with how far the reading has
// come (done of total, in a unit of the reader's choice). Returning false
// cancels the reading.
using Progress = std::function<bool(qint64 done, qint64 total)>;

} // namespace import
