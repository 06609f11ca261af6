#pragma once

// Building blocks of the Jet 4 file format used by the writer: byte order,
// the RC4 masks of the header page and of the security identifiers, text
// encodings, rows, data pages and usage maps. Internal to the jet library.

#include "binary/writer.h"
#include "jet/rc4.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace jet::jet4 {

inline constexpr int PageSize = 4096;
inline constexpr int DataPageHeaderSize = 14;
// The row number is one byte in every row pointer.
inline constexpr int MaxRowsPerPage = 255;
// The largest row the engine accepts on a Jet 4 data page.
inline constexpr int MaxRowSize = 4060;

using jet::Rc4Key;
using jet::rc4Key;

// Byte order is the shared little-endian writer's.
using binary::append16;
using binary::append32;
using binary::append8;
using binary::appendDouble;
using binary::get16;
using binary::get32;
using binary::put16;
using binary::put32;

using jet::rc4Xor;
QByteArray rc4Xor(const Rc4Key &key, QByteArray data);

// A row pointer: page number in the upper 24 bits, row number in the low byte.
inline quint32 rowPointer(int page, int row)
{
    return (quint32(page) << 8) | quint32(row);
}

// Days since 1899-12-30 with the time of day as the fraction.
double oleDate(const QDateTime &dateTime);

// The 4-byte mask derived from the whole days of the creation date.
Rc4Key creationMask(double creationDate);

// The 40-byte password field of the header as stored before the header
// mask: the UTF-16LE password padded with zeros, XORed with the creation mask.
// Passwords hold at most 20 UTF-16 code units.
QByteArray maskedPasswordField(const QString &password, double creationDate);

// The key that masks every security identifier stored in the catalog,
// folded out of the clear header page (password field already in place).
Rc4Key sidKey(const QByteArray &clearHeader);

// A Text value in the form the engine stores it: "compressed" (one byte a
// character) when allowed and shorter, plain UTF-16LE otherwise. Returns
// nothing for a value that cannot be stored unambiguously (a leading U+FEFF
// that cannot be compressed).
std::optional<QByteArray> encodeText(const QString &text, bool allowCompression);

// The General Legacy sort key of a name made of ASCII letters, digits, '_'
// and inner spaces, ending with the end-of-text and end-of-extra bytes.
// Returns nothing for other characters.
std::optional<QByteArray> indexTextKey(const QString &name);

// A Long Integer index key: the value big-endian with its sign bit flipped,
// so that byte order is numeric order.
QByteArray indexLongKey(qint32 value);

// A page of rows (table data, usage maps or long values): an empty page
// owned by the given TDEF page (0 for usage maps, 1 for the global map).
QByteArray newDataPage(quint32 owner);
int dataPageFreeSpace(const QByteArray &page);
int dataPageRowCount(const QByteArray &page);
bool dataPageFits(const QByteArray &page, qsizetype rowSize);
// Adds a row below the rows already on the page; returns its row number.
// The caller checks dataPageFits first.
int addRowToDataPage(QByteArray &page, const QByteArray &row);

// An inline (type 0) usage-map bitmap covering startPage onwards.
QByteArray inlineUsageMap(quint32 startPage, int bitmapBytes, const QList<int> &pages);

} // namespace jet::jet4
