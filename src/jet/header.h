#pragma once

#include "jet/status.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace jet {

enum class Format { Jet3, Jet4 };

// What page 0 of a Jet file says about the whole file, checked before any
// other part of the file is trusted.
struct HeaderPage
{
    Format format = Format::Jet4;
    qsizetype pageSize = 4096;
    qsizetype pageCount = 0;
    // The password field with the page's RC4 mask removed (and, for Jet 4, the
    // creation-date mask): Jet 3 holds up to 20 code-page bytes, Jet 4 up to
    // 20 UTF-16 code units, both padded with zeros.
    QByteArray clearPasswordField;
    // Not zero when every page after the first is RC4-encrypted (Access's
    // "Encrypt database"); see cryptPages.
    quint32 databaseKey = 0;

    // Whether the given database password opens the file. Jet compares
    // passwords exactly, case included; an empty password opens a file
    // without one.
    bool acceptsPassword(const QString &password) const;
};

// Checks the file's first page and its size: the Jet signature, a version
// this program reads (Jet 3 or Jet 4), and a whole number of pages, at least
// up to the system catalog's definition page. Messages name the file by
// displayName.
Result<HeaderPage> readHeaderPage(QByteArrayView file, const QString &displayName);

// Decrypts (or encrypts: RC4 is its own inverse) every page after the first
// with the database key, as Jet does: page n with the 4-byte little-endian
// key XOR n.
void cryptPages(QByteArray &file, qsizetype pageSize, quint32 databaseKey);

// Removes (or applies: it is its own inverse) the RC4 mask that Jet lays over
// part of page 0.
void maskHeaderRegion(QByteArray &page, Format format);

} // namespace jet
