#pragma once

#include "binary/error.h"
#include "import/sheet.h"

#include <QByteArray>

namespace import {

// The largest collection database a deck package may hold, unpacked.
inline constexpr qint64 MaxCollectionSize = 256 * 1024 * 1024;

// Reads an Anki deck package (.apkg, or a whole-collection .colpkg): a zip
// archive holding the collection, an SQLite database, and the deck's media.
// The collection is unpacked into a temporary file, opened read-only through
// Qt SQL's SQLite driver, and each note becomes a record, in the order the
// notes were made: its fields (separated by 0x1f in the database) reduced
// from HTML to text, its note id as the record's id. Media files are
// counted, not read.
binary::ErrorOr<Sheet> readAnkiPackage(const QString &path, const Progress &progress = {});

// The same for a package already in memory (used by the fuzzer).
binary::ErrorOr<Sheet> readAnkiPackageBytes(const QByteArray &bytes, const QString &source,
                                            const Progress &progress = {});

} // namespace import
