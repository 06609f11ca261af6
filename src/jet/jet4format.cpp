/*
 * Builds the byte-level pieces the writer assembles: the password field and the SID key of the
 * header page, OLE dates, the stored form of Text values, index keys, data pages and inline usage
 * maps. Pages are plain 4096-byte arrays. The data-page helpers share one layout: a 14-byte header
 * with the free space at offset 2 and the row count at 12, then one 16-bit offset per row. Rows
 * are packed downwards from the page's end, so addRowToDataPage reads the last offset to know
 * where the next row must end.
 */
#include "jet/jet4format.h"

#include "jet/headerlayout.h"

#include <QDateTime>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <utility>

namespace jet::jet4 {

namespace {

using headerlayout::CreationDateOffset;
using headerlayout::PasswordOffset;
constexpr qsizetype PasswordFieldSize = headerlayout::Jet4PasswordLength;
// The SID key folds the password field and the 40 bytes after it.
constexpr qsizetype SidKeyRegionSize = 80;

// General Legacy sort codes of the digits and letters (case-insensitive).
constexpr quint8 DigitCodes[10] = {0x36, 0x38, 0x3A, 0x3C, 0x3E, 0x40, 0x42, 0x44, 0x46, 0x48};
constexpr quint8 LetterCodes[26] = {0x4A, 0x4C, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59,
                                     0x5B, 0x5C, 0x5E, 0x60, 0x62, 0x64, 0x66, 0x68, 0x69,
                                     0x6B, 0x6D, 0x6F, 0x71, 0x73, 0x75, 0x76, 0x78};

} // namespace

// The array is taken by value and XORed in place through the pointer overload, so the caller's
// array keeps its bytes.
QByteArray rc4Xor(const Rc4Key &key, QByteArray data)
{
    rc4Xor(key, data.data(), data.size());
    return data;
}

double oleDate(const QDateTime &dateTime)
{
    static const QDate epoch(1899, 12, 30);
    // Whole days from the epoch plus the day's fraction from milliseconds. The QDateTime's own
    // date and time are used with no time-zone conversion. Example: 2000-01-01 at 12:00 gives
    // 36526 + 43,200,000 / 86,400,000 = 36526.5.
    const qint64 days = epoch.daysTo(dateTime.date());
    return double(days) + double(dateTime.time().msecsSinceStartOfDay()) / 86'400'000.0;
}

Rc4Key creationMask(double creationDate)
{
    // std::trunc drops the time of day, so every moment of one day gives the same mask. For
    // example, 36526.5 and 36526.9 both use 36526. Going through qint32 keeps negative day counts,
    // from before the epoch, as their two's-complement bits.
    const auto whole = quint32(qint32(std::trunc(creationDate)));
    return rc4Key(whole);
}

QByteArray maskedPasswordField(const QString &password, double creationDate)
{
    QByteArray field(PasswordFieldSize, '\0');
    // Each code unit is written little-endian at byte 2*i. The bound stops at i = 19, so at most
    // 20 code units are written and the remaining bytes stay zero.
    for (int i = 0; i < password.size() && 2 * i + 1 < PasswordFieldSize; ++i)
        put16(field, 2 * i, password.at(i).unicode());
    const Rc4Key mask = creationMask(creationDate);
    // The four mask bytes repeat over all 40 bytes, padding included. For "ab", the bytes 61 00 62
    // 00 are XORed, and each zero byte left over becomes the mask byte at its position.
    for (int k = 0; k < PasswordFieldSize; ++k)
        field[k] = char(quint8(field[k]) ^ mask[k % 4]);
    return field;
}

Rc4Key sidKey(const QByteArray &clearHeader)
{
    // The 80 bytes from 0x42 run to 0x92, so besides the password field they take in the engine
    // build (0x6A), the sort order (0x6E) and the creation date (0x72). Only the first 40 bytes
    // are unmasked back to the clear password.
    QByteArray region = clearHeader.mid(PasswordOffset, SidKeyRegionSize);
    const Rc4Key mask = creationMask(binary::getDouble(clearHeader, CreationDateOffset));
    for (int k = 0; k < PasswordFieldSize; ++k)
        region[k] = char(quint8(region[k]) ^ mask[k % 4]);

    // The key starts from the first four bytes of the stored creation-date double. The low byte of
    // each of the 40 byte pairs is then XORed in, shifted left by i % 24, so the shifts run 0 to
    // 23 and then 0 to 15.
    quint32 key = get32(clearHeader, CreationDateOffset);
    for (int i = 0; i < SidKeyRegionSize / 2; ++i)
        key ^= quint32(quint8(region[2 * i])) << (i % 24);
    return rc4Key(key);
}

std::optional<QByteArray> encodeText(const QString &text, bool allowCompression)
{
    QByteArray plain;
    plain.reserve(2 * text.size());
    for (const QChar c : text)
        append16(plain, c.unicode());

    // A plain value that starts with U+FEFF would begin with the marker of the
    // compressed form, so such a value must be compressed, however long.
    const bool startsWithMarker = !text.isEmpty() && text.at(0).unicode() == 0xFEFF;
    if (!allowCompression && !startsWithMarker)
        return plain;

    // In the uncompressed stretches readers disagree on whether a zero byte
    // switches modes, so only values free of zero low bytes are compressed.
    bool representable = true;
    for (const QChar c : text) {
        if ((c.unicode() & 0xFF) == 0) {
            representable = false;
            break;
        }
    }
    if (!representable)
        return startsWithMarker ? std::nullopt : std::optional<QByteArray>(plain);

    // The compressed form is the FF FE marker, then characters in one-byte mode, with a zero byte
    // toggling between one- and two-byte modes whenever a character needs the other mode. "Hello"
    // gives 7 bytes against 10 plain, so it is compressed. "Hi" gives 4 against 4, so it stays
    // plain.
    QByteArray compressed("\xFF\xFE", 2);
    bool oneByteMode = true;
    for (const QChar c : text) {
        const bool wantOneByte = c.unicode() <= 0xFF;
        if (wantOneByte != oneByteMode) {
            compressed.append('\0');
            oneByteMode = wantOneByte;
        }
        if (oneByteMode)
            append8(compressed, quint8(c.unicode()));
        else
            append16(compressed, c.unicode());
    }
    // A value led by U+FEFF is returned compressed even when that form is longer.
    if (startsWithMarker || compressed.size() < plain.size())
        return compressed;
    return plain;
}

std::optional<QByteArray> indexTextKey(const QString &name)
{
    QString trimmed = name;
    // Trailing spaces are dropped first, so "Ab" and "Ab  " give the same key.
    while (trimmed.endsWith(QLatin1Char(' ')))
        trimmed.chop(1);
    QByteArray key;
    for (const QChar c : trimmed) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            append8(key, DigitCodes[u - u'0']);
        } else if (u >= u'A' && u <= u'Z') {
            append8(key, LetterCodes[u - u'A']);
        } else if (u >= u'a' && u <= u'z') {
            append8(key, LetterCodes[u - u'a']);
        } else if (u == u' ') {
            append8(key, 0x07);
        } else if (u == u'_') {
            append8(key, 0x2B);
            append8(key, 0x03);
        } else {
            return std::nullopt;
        }
    }
    // An empty or all-space name gives just these two bytes.
    append8(key, 0x01); // end of text
    append8(key, 0x00); // end of the (empty) extra bytes
    return key;
}

QByteArray indexLongKey(qint32 value)
{
    // Flipping the sign bit and writing the most significant byte first makes unsigned byte
    // comparison follow signed order. For example, -1 becomes 7F FF FF FF and 0 becomes 80 00 00
    // 00, so -1 sorts first.
    const quint32 flipped = quint32(value) ^ 0x80000000u;
    QByteArray key;
    for (int shift = 24; shift >= 0; shift -= 8)
        append8(key, quint8(flipped >> shift));
    return key;
}

QByteArray newDataPage(quint32 owner)
{
    // Bytes 0 and 1 are 0x01, the free space starts at 4096 - 14 = 4082, and the owner goes at
    // offset 4. The row count at 12 stays zero.
    QByteArray page(PageSize, '\0');
    page[0] = 0x01;
    page[1] = 0x01;
    put16(page, 2, PageSize - DataPageHeaderSize);
    put32(page, 4, owner);
    return page;
}

int dataPageFreeSpace(const QByteArray &page)
{
    return get16(page, 2);
}

int dataPageRowCount(const QByteArray &page)
{
    return get16(page, 12);
}

bool dataPageFits(const QByteArray &page, qsizetype rowSize)
{
    // A row costs its own bytes plus a 2-byte offset entry, and the page may hold fewer than 255
    // rows.
    return dataPageRowCount(page) < MaxRowsPerPage && dataPageFreeSpace(page) >= rowSize + 2;
}

int addRowToDataPage(QByteArray &page, const QByteArray &row)
{
    Q_ASSERT(dataPageFits(page, row.size()));
    const int count = dataPageRowCount(page);
    // Rows fill the page from its end towards the header; a row ends where
    // the previous one starts, which is how readers compute row lengths.
    const int end = count == 0 ? PageSize : get16(page, DataPageHeaderSize + 2 * (count - 1));
    // Example: on an empty page a 100-byte row starts at 3996, its offset goes at 14, and the free
    // space falls from 4082 to 3980. A following 50-byte row then ends at 3996, starts at 3946,
    // and its offset goes at 16.
    const int start = end - int(row.size());
    std::memcpy(page.data() + start, row.constData(), size_t(row.size()));
    put16(page, DataPageHeaderSize + 2 * count, quint16(start));
    put16(page, 12, quint16(count + 1));
    put16(page, 2, quint16(dataPageFreeSpace(page) - row.size() - 2));
    return count;
}

QByteArray inlineUsageMap(quint32 startPage, int bitmapBytes, const QList<int> &pages)
{
    // The map is a type byte 0, the 32-bit start page, then the bitmap. Page p sets bit (p -
    // startPage) % 8 of byte (p - startPage) / 8. With start 0 and page 14, byte 1 gets bit 6.
    // With 64 bitmap bytes the row is 69 bytes.
    QByteArray map;
    append8(map, 0x00);
    append32(map, startPage);
    QByteArray bitmap(bitmapBytes, '\0');
    for (const int page : pages) {
        const qint64 bit = qint64(page) - qint64(startPage);
        Q_ASSERT(bit >= 0 && bit < qint64(bitmapBytes) * 8);
        bitmap[int(bit / 8)] = char(quint8(bitmap[int(bit / 8)]) | (1u << (bit % 8)));
    }
    map.append(bitmap);
    return map;
}

} // namespace jet::jet4
