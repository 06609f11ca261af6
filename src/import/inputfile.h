#pragma once

#include "binary/error.h"

#include <QByteArray>
#include <QString>

namespace import {

// The largest text file (CSV, TSV, note export, vocabulary file) and the
// largest deck package the importer reads. A hundred thousand flash cards
// take a few tens of megabytes; a deck package also carries its pictures
// and sounds, which are skipped.
inline constexpr qint64 MaxTextFileSize = 64 * 1024 * 1024;
inline constexpr qint64 MaxPackageSize = 256 * 1024 * 1024;

// Reads a whole regular file of at most maxSize bytes. Devices, pipes and
// folders are refused, as are larger files, before anything is read.
binary::ErrorOr<QByteArray> readInputFile(const QString &path, qint64 maxSize);

// Checks that path names a regular file of at most maxSize bytes.
binary::ErrorOr<void> checkInputFile(const QString &path, qint64 maxSize);

// "12.5 MB": a size for a message.
QString megabytes(qint64 bytes);

} // namespace import
