/*
 * Layout records where document() placed each chain, so a test can find the exact byte to change;
 * sectors are numbered from the first one after the header. document() fills sector 0 with the
 * sector table, then appends the directory, the mini table, the mini stream and each large stream
 * as chains of whole sectors. It then writes the directory entries, linking the streams as a
 * right-sibling list under the root, and writes the header last. put16, put32 and put64 write
 * little-endian values into an existing buffer and do no bounds checks of their own.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <utility>
#include <vector>

// Builds small compound documents for tests: version 3 (512-byte sectors) or
// 4 (4,096-byte sectors), one sector of sector table, streams below the root,
// those under 4,096 bytes in the mini stream as the format requires. The
// layout is recorded so that tests can damage exactly one part.

namespace compoundtest {

constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr uint32_t FreeSector = 0xFFFFFFFF;

struct Layout
{
    int sectorSize = 512;
    uint32_t directoryStart = 0;
    uint32_t miniFatStart = EndOfChain;
    uint32_t miniStreamStart = EndOfChain;
    std::vector<uint32_t> streamStarts; // regular streams only; EndOfChain for mini ones
    uint32_t sectorCount = 0;
    qsizetype fatOffset() const { return sectorSize; } // the table is sector 0
    // The header takes one sector's length, hence sector + 1; with 512-byte sectors, sector 2
    // starts at 1536.
    qsizetype sectorOffset(uint32_t sector) const { return qsizetype(sector + 1) * sectorSize; }
    // Entries are 128 bytes each; with 512-byte sectors and the directory in sector 1, entry 1
    // lies at 1024 + 128 = 1152.
    qsizetype entryOffset(int entry) const { return sectorOffset(directoryStart) + 128 * entry; }
};

inline void put16(QByteArray &b, qsizetype at, uint16_t v) { qToLittleEndian(v, b.data() + at); }
inline void put32(QByteArray &b, qsizetype at, uint32_t v) { qToLittleEndian(v, b.data() + at); }
inline void put64(QByteArray &b, qsizetype at, uint64_t v) { qToLittleEndian(v, b.data() + at); }

inline QByteArray document(const QList<std::pair<QString, QByteArray>> &streams, int version = 3,
                           Layout *layout = nullptr)
{
    Layout l;
    l.sectorSize = version == 4 ? 4096 : 512;
    const int size = l.sectorSize;
    std::vector<QByteArray> sectors{QByteArray(size, '\0')}; // 0: the sector table
    // The table's own sector takes this first value; every later sector gets its next-sector
    // number or EndOfChain as it is appended.
    std::vector<uint32_t> fat{0xFFFFFFFD};
    // Pads the bytes to whole sectors, appends them and links them in order; empty input adds
    // nothing and yields EndOfChain. For example, 600 bytes with 512-byte sectors pad to 1024 and
    // take two sectors, the first pointing to the second.
    auto addChain = [&](QByteArray bytes) -> uint32_t {
        if (bytes.isEmpty())
            return EndOfChain;
        bytes.append(QByteArray((size - bytes.size() % size) % size, '\0'));
        const uint32_t first = uint32_t(sectors.size());
        const qsizetype count = bytes.size() / size;
        for (qsizetype i = 0; i < count; ++i) {
            sectors.push_back(bytes.mid(i * size, size));
            // After the push, sectors.size() is the index of the next sector to be added, which is
            // where sector i points.
            fat.push_back(i + 1 < count ? uint32_t(sectors.size()) : EndOfChain);
        }
        return first;
    };

    QByteArray miniStream;
    std::vector<uint32_t> miniFat;
    std::vector<uint32_t> miniStarts;
    for (const auto &[name, bytes] : streams) {
        // Streams of 4096 bytes or more stay out of the mini stream; their starts are filled in
        // later by addChain.
        if (bytes.size() >= 4096) {
            miniStarts.push_back(EndOfChain);
            continue;
        }
        // Mini sectors are 64 bytes and each stream starts on the next 64-byte boundary; a
        // 100-byte stream after another 100-byte one starts at mini sector 2 and takes two.
        const uint32_t first = uint32_t(miniStream.size() / 64);
        const qsizetype count = (bytes.size() + 63) / 64;
        // A zero-length stream owns no mini sectors and starts at EndOfChain.
        miniStarts.push_back(count == 0 ? EndOfChain : first);
        miniStream.append(bytes);
        miniStream.append(QByteArray((64 - bytes.size() % 64) % 64, '\0'));
        for (qsizetype i = 0; i < count; ++i)
            miniFat.push_back(i + 1 < count ? first + uint32_t(i) + 1 : EndOfChain);
    }

    // One entry for the root plus one for each stream.
    QByteArray directory(128 * (streams.size() + 1), '\0');
    auto entry = [&](int index, const QString &name, uint8_t type, uint32_t right, uint32_t child, uint32_t start,
                     uint64_t length) {
        const qsizetype at = 128 * index;
        for (qsizetype c = 0; c < name.size(); ++c)
            put16(directory, at + 2 * c, name[c].unicode());
        // Names are written as UTF-16 units, and the recorded length counts bytes including a
        // terminating zero; "Root Entry" gives 2 * 10 + 2 = 22.
        put16(directory, at + 64, uint16_t(2 * name.size() + 2));
        directory[at + 66] = char(type);
        directory[at + 67] = 1; // black
        // The first link field always holds FreeSector while right and child come from the caller,
        // so siblings form a chain that runs only to the right.
        put32(directory, at + 68, FreeSector);
        put32(directory, at + 72, right);
        put32(directory, at + 76, child);
        put32(directory, at + 116, start);
        put64(directory, at + 120, length);
    };
    // Pad the directory to whole sectors with unused entries.
    directory.append(QByteArray((size - directory.size() % size) % size, '\0'));
    // Padding entries get FreeSector in all three link fields, so they point nowhere.
    for (qsizetype at = 128 * (streams.size() + 1); at < directory.size(); at += 128) {
        put32(directory, at + 68, FreeSector);
        put32(directory, at + 72, FreeSector);
        put32(directory, at + 76, FreeSector);
    }

    // Chains are placed in this order: directory, mini table, mini stream, streams.
    const uint32_t directoryStart = uint32_t(sectors.size());
    const qsizetype directorySectors = directory.size() / size;
    // Directory sectors are reserved as zeros here and filled at the end, once the entries know
    // every chain's start.
    for (qsizetype i = 0; i < directorySectors; ++i) {
        sectors.push_back(QByteArray(size, '\0'));
        fat.push_back(i + 1 < directorySectors ? uint32_t(sectors.size()) : EndOfChain);
    }
    QByteArray miniFatBytes;
    for (const uint32_t next : miniFat) {
        QByteArray four(4, '\0');
        put32(four, 0, next);
        miniFatBytes.append(four);
    }
    // The mini table is padded to a whole sector with FreeSector values; with no mini sectors it
    // stays empty, and addChain returns EndOfChain.
    while (miniFatBytes.size() % size != 0)
        miniFatBytes.append(QByteArray::fromHex("FFFFFFFF"));
    l.directoryStart = directoryStart;
    l.miniFatStart = addChain(miniFatBytes);
    l.miniStreamStart = addChain(miniStream);
    for (qsizetype i = 0; i < streams.size(); ++i)
        l.streamStarts.push_back(streams[i].second.size() >= 4096 ? addChain(streams[i].second) : EndOfChain);

    // The root's start and length describe the mini stream; its child is entry 1, the first
    // stream, when there is one.
    entry(0, QStringLiteral("Root Entry"), 5, FreeSector, streams.isEmpty() ? FreeSector : 1, l.miniStreamStart,
          uint64_t(miniStream.size()));
    for (qsizetype i = 0; i < streams.size(); ++i) {
        const bool big = streams[i].second.size() >= 4096;
        // Entry i + 1 points right to entry i + 2, and the last entry points to FreeSector.
        entry(int(i) + 1, streams[i].first, 2, i + 1 < streams.size() ? uint32_t(i) + 2 : FreeSector, FreeSector,
              big ? l.streamStarts[size_t(i)] : miniStarts[size_t(i)], uint64_t(streams[i].second.size()));
    }
    for (qsizetype i = 0; i < directorySectors; ++i)
        sectors[size_t(directoryStart) + size_t(i)] = directory.mid(i * size, size);

    // The whole table must fit in its single sector: 128 entries with 512-byte sectors, 1024 with
    // 4096-byte sectors.
    Q_ASSERT(fat.size() <= size_t(size / 4));
    for (size_t i = 0; i < size_t(size / 4); ++i)
        put32(sectors[0], qsizetype(4 * i), i < fat.size() ? fat[i] : FreeSector);

    QByteArray header(size, '\0');
    header.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    put16(header, 24, 0x3E);
    put16(header, 26, uint16_t(version));
    put16(header, 28, 0xFFFE);
    put16(header, 30, version == 4 ? 12 : 9);
    put16(header, 32, 6);
    // Only version 4 records the directory's sector count here; version 3 writes zero.
    put32(header, 40, version == 4 ? uint32_t(directorySectors) : 0);
    put32(header, 44, 1);
    put32(header, 48, directoryStart);
    // This matches the 4096-byte limit used above to keep streams out of the mini stream.
    put32(header, 56, 4096);
    put32(header, 60, l.miniFatStart);
    // The mini table's sector count, which is zero when no stream used the mini stream.
    put32(header, 64, miniFat.empty() ? 0 : uint32_t(miniFatBytes.size() / size));
    put32(header, 68, EndOfChain);
    // The list at this offset names sector 0, where the table is, as its first entry and fills the
    // remaining 108 with FreeSector.
    put32(header, 76, 0);
    for (int i = 1; i < 109; ++i)
        put32(header, 76 + 4 * i, FreeSector);

    QByteArray file = header;
    for (const QByteArray &sector : sectors)
        file.append(sector);
    l.sectorCount = uint32_t(sectors.size());
    // layout is optional and receives the record only when it is non-null.
    if (layout)
        *layout = l;
    return file;
}

} // namespace compoundtest
