/*
 * Parses an in-memory Compound File Binary image and hands out the bytes of the streams named
 * directly below its root. Document::open runs the Private steps in a fixed order: header fields,
 * sector table, directory, stream list, mini sector table, then the root's chain. Each step relies
 * on state the one before it left in Private. Once open returns, the Private is held as const and
 * shared by every copy of the Document. Later calls only read from it, copying a stream's bytes
 * out of the file's buffer on each request.
 */
#include "compound/compounddocument.h"

#include "binary/reader.h"

#include <QtEndian>

#include <algorithm>
#include <vector>

// The layout is the published Compound File Binary format: a 512-byte header,
// then sectors numbered from 0, sector n at file offset (n + 1) * sector size.
// A sector table (FAT) links the sectors of each chain; streams shorter than
// the cut-off live in 64-byte mini sectors inside the root's "mini stream",
// linked by a mini sector table of their own.

namespace compound {

namespace {

// Sector numbers above this value are markers, not sectors, so chain() treats anything larger as
// leaving the file.
constexpr uint32_t MaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t EndOfChain = 0xFFFFFFFE;
// Marks a missing left, right or child link in a directory entry; collectStreams skips it.
constexpr uint32_t NoEntry = 0xFFFFFFFF;
constexpr qsizetype HeaderSize = 512;
// The header's table of sector-table sectors runs from offset 76 to 512: (512 - 76) / 4 = 109
// entries.
constexpr int HeaderFatEntries = 109;
constexpr qsizetype EntrySize = 128;
constexpr uint32_t MiniSectorSize = 64;
// A stream shorter than this lives in mini sectors. The header must state exactly this value, and
// stream() uses it to pick the source.
constexpr uint32_t MiniStreamCutoff = 4096;

enum EntryType : uint8_t { Unallocated = 0, StorageEntry = 1, StreamEntry = 2, RootEntry = 5 };

// One 128-byte directory record, decoded by readDirectory. The name stays empty for unallocated
// records, but their links are still read.
struct Entry
{
    QString name;
    uint8_t type = Unallocated;
    uint32_t left = NoEntry;
    uint32_t right = NoEntry;
    uint32_t child = NoEntry;
    uint32_t start = EndOfChain;
    uint64_t size = 0;
};

} // namespace

// Filled only while open() runs, then frozen as const behind a shared pointer.
struct Document::Private
{
    // The whole file; every stream, table and directory read is a slice of it.
    QByteArray data;
    // Prefix for every error message.
    QLatin1StringView format;
    uint16_t majorVersion = 3;
    uint32_t sectorSize = 512;
    // One entry per regular sector, holding the next sector of its chain or a marker. It has
    // fatSectors * sectorSize / 4 entries, so it can describe sectors past the end of the file;
    // chain() and readChain still check them.
    std::vector<uint32_t> fat;
    // Same role for 64-byte mini sectors; empty when the header lists no mini sector table, so any
    // mini chain then fails in chain().
    std::vector<uint32_t> miniFat;
    std::vector<Entry> entries;
    std::vector<uint32_t> streams; // indices into entries, in directory order
    // The root's chain, which holds the mini stream. Short streams are read
    // through it straight from 'data', so the document holds no copy of
    // them (for a small file, that would double what it holds).
    std::vector<uint32_t> miniStreamSectors;
    // The root entry's size. While it is zero, any short stream of positive size fails readChain's
    // size check.
    qint64 miniStreamSize = 0;

    // The offset variant points the message at a byte in the file; the other gives no position.
    Error fault(const QString &what, qint64 offset) const
    {
        return Error::at(QString(format), what, offset);
    }
    Error fault(const QString &what) const
    {
        return Error::plain(QString(format), what);
    }

    // The sectors of a chain in order, following 'table' from 'start' until the
    // end marker or, when 'limit' is not negative, until 'limit' sectors are
    // found. A chain that leaves the table, loops or ends early is an error.
    ErrorOr<std::vector<uint32_t>> chain(const std::vector<uint32_t> &table, uint32_t start, qint64 limit,
                                         const QString &what) const;
    // The bytes of a chain of 'sectorBytes'-byte sectors in 'source', cut to 'size'.
    ErrorOr<QByteArray> readChain(bool mini, uint32_t start, qint64 size, const QString &what) const;
    // A whole chain of regular sectors, as long as the chain is.
    ErrorOr<QByteArray> readWholeChain(uint32_t start, const QString &what) const;

    ErrorOr<void> readHeader(binary::Reader &header, uint32_t &fatSectors, uint32_t &directoryStart,
                             uint32_t &miniFatStart, uint32_t &miniFatSectors, uint32_t &difatStart,
                             uint32_t &difatSectors);
    ErrorOr<void> readFat(binary::Reader header, uint32_t fatSectors, uint32_t difatStart, uint32_t difatSectors);
    ErrorOr<void> readDirectory(uint32_t start);
    ErrorOr<void> collectStreams();
    // Sectors after the header, a partial last one included. For 512-byte sectors and a 1,600-byte
    // file: (1600 - 1) / 512 = 3.
    qint64 sectorsInFile() const { return (qint64(data.size()) - sectorSize + sectorSize - 1) / sectorSize; }
    // The header occupies the place of sector -1, so with 512-byte sectors, sector 0 starts at 512
    // and sector 3 at 2048.
    qint64 sectorOffset(uint32_t sector) const { return (qint64(sector) + 1) * sectorSize; }
    // Looks only among the collected streams, so storages and unallocated entries are never
    // matched.
    const Entry *find(const QString &name) const;
};

ErrorOr<std::vector<uint32_t>> Document::Private::chain(const std::vector<uint32_t> &table, uint32_t start,
                                                        qint64 limit, const QString &what) const
{
    std::vector<uint32_t> sectors;
    // Indexed by sector, so a sector met twice reveals a loop and no chain can be longer than the
    // table.
    std::vector<bool> visited(table.size(), false);
    uint32_t sector = start;
    // With limit 0 no sector is read, so a zero-length stream gives an empty list whatever its
    // start holds.
    while (limit < 0 || qint64(sectors.size()) < limit) {
        if (sector == EndOfChain) {
            if (limit < 0)
                break;
            // With a limit, the end marker must not come early: limit 3 and the chain 5 -> 7 ->
            // end gives "ends after 2 of 3 sectors".
            return fault(QStringLiteral("%1 ends after %2 of %3 sectors").arg(what).arg(sectors.size()).arg(limit));
        }
        // Bounds come first, because visited is only as long as the table.
        if (sector > MaxRegularSector || sector >= table.size())
            return fault(QStringLiteral("%1 refers to sector %2, which is not in the file").arg(what).arg(sector));
        if (visited[sector])
            return fault(QStringLiteral("%1 loops back to sector %2").arg(what).arg(sector));
        visited[sector] = true;
        sectors.push_back(sector);
        sector = table[sector];
    }
    return sectors;
}

ErrorOr<QByteArray> Document::Private::readChain(bool mini, uint32_t start, qint64 size, const QString &what) const
{
    const qint64 sourceSize = mini ? miniStreamSize : data.size();
    const qint64 unit = mini ? MiniSectorSize : sectorSize;
    // A chain visits each sector once, so no stream is larger than its source.
    if (size > sourceSize)
        return fault(QStringLiteral("%1 of %2 bytes is larger than the %3 of %4 bytes")
                         .arg(what)
                         .arg(size)
                         .arg(mini ? QStringLiteral("mini stream") : QStringLiteral("file"))
                         .arg(sourceSize));
    // The sector count is the size rounded up: 1,000 bytes in 512-byte sectors gives a limit of 2.
    TRY_ASSIGN(const std::vector<uint32_t> sectors, chain(mini ? miniFat : fat, start, (size + unit - 1) / unit, what));
    QByteArray result;
    result.reserve(qsizetype(size));
    qint64 remaining = size;
    for (const uint32_t sector : sectors) {
        // Only the last sector is cut: 1,000 bytes take 512, then 488.
        const qint64 take = std::min(unit, remaining);
        // For a mini sector this is first a position inside the mini stream, 64 bytes per mini
        // sector.
        qint64 offset = mini ? qint64(sector) * unit : sectorOffset(sector);
        // Because the mini stream's sectors cover miniStreamSize rounded up to whole sectors,
        // passing this check keeps the miniStreamSectors index below in range.
        if (offset + take > sourceSize)
            return fault(QStringLiteral("%1 uses sector %2, which lies beyond the end of the %3")
                             .arg(what)
                             .arg(sector)
                             .arg(mini ? QStringLiteral("mini stream") : QStringLiteral("file")));
        if (mini) {
            // A mini sector lies inside one sector of the root's chain, as
            // both sector sizes are multiples of 64.
            offset = sectorOffset(miniStreamSectors[size_t(offset / sectorSize)]) + offset % sectorSize;
            if (offset + take > data.size())
                return fault(QStringLiteral("%1 uses mini sector %2, which lies beyond the end of the file")
                                 .arg(what)
                                 .arg(sector));
        }
        result.append(data.constData() + offset, qsizetype(take));
        remaining -= take;
    }
    return result;
}

// Walks the chain once to count it, then again through readChain, which copies that many full
// sectors.
ErrorOr<QByteArray> Document::Private::readWholeChain(uint32_t start, const QString &what) const
{
    TRY_ASSIGN(const std::vector<uint32_t> sectors, chain(fat, start, -1, what));
    return readChain(false, start, qint64(sectors.size()) * sectorSize, what);
}

// Reads the fixed header fields in file order and leaves 'header' at offset 76, where readFat
// continues with the first sector-table numbers.
ErrorOr<void> Document::Private::readHeader(binary::Reader &header, uint32_t &fatSectors, uint32_t &directoryStart,
                                            uint32_t &miniFatStart, uint32_t &miniFatSectors, uint32_t &difatStart,
                                            uint32_t &difatSectors)
{
    TRY_ASSIGN(const QByteArrayView signature, header.bytes(8, "compound document signature"));
    if (signature != QByteArrayView(Signature, 8))
        return fault(QStringLiteral("not a compound document"), 0);
    // The version field sits at offset 26, after the 8-byte signature, 16-byte class id and 2-byte
    // minor version.
    RETURN_IF_ERROR(header.skip(16 + 2, "compound document header")); // class id, minor version
    const qint64 versionAt = header.fileOffset();
    TRY_ASSIGN(majorVersion, header.u16("compound document version"));
    TRY_ASSIGN(const uint16_t byteOrder, header.u16("compound document byte order"));
    TRY_ASSIGN(const uint16_t sectorShift, header.u16("compound document sector size"));
    TRY_ASSIGN(const uint16_t miniSectorShift, header.u16("compound document mini sector size"));
    // 0xFFFE is the little-endian byte-order mark; any other value is reported as a bad version.
    if ((majorVersion != 3 && majorVersion != 4) || byteOrder != 0xFFFE)
        return fault(QStringLiteral("compound document version %1 is neither 3 nor 4").arg(majorVersion), versionAt);
    if (sectorShift != (majorVersion == 3 ? 9 : 12) || miniSectorShift != 6)
        return fault(QStringLiteral("compound document sector sizes 2^%1 and 2^%2 do not match version %3")
                         .arg(sectorShift)
                         .arg(miniSectorShift)
                         .arg(majorVersion),
                     versionAt);
    // 512 bytes for version 3, 4,096 for version 4.
    sectorSize = 1u << sectorShift;
    RETURN_IF_ERROR(header.skip(6 + 4, "compound document header")); // reserved, directory sector count
    TRY_ASSIGN(fatSectors, header.u32("sector table size"));
    TRY_ASSIGN(directoryStart, header.u32("directory start"));
    RETURN_IF_ERROR(header.skip(4, "compound document header")); // transaction signature
    const qint64 cutoffAt = header.fileOffset();
    TRY_ASSIGN(const uint32_t cutoff, header.u32("mini stream cut-off"));
    if (cutoff != MiniStreamCutoff)
        return fault(QStringLiteral("mini stream cut-off of %1 bytes is not 4096").arg(cutoff), cutoffAt);
    TRY_ASSIGN(miniFatStart, header.u32("mini sector table start"));
    TRY_ASSIGN(miniFatSectors, header.u32("mini sector table size"));
    TRY_ASSIGN(difatStart, header.u32("sector table index start"));
    TRY_ASSIGN(difatSectors, header.u32("sector table index size"));
    // A version 4 header takes a whole 4,096-byte sector, so a file shorter than that has no room
    // for sector 0.
    if (data.size() < qint64(sectorSize))
        return fault(QStringLiteral("compound document of %1 bytes is shorter than its header").arg(data.size()), 0);
    return {};
}

// Takes the reader by value, already positioned at offset 76 by readHeader, so readHeader must run
// first.
ErrorOr<void> Document::Private::readFat(binary::Reader header, uint32_t fatSectors, uint32_t difatStart,
                                         uint32_t difatSectors)
{
    // Each table sector and each index sector occupies a sector of the file, so a larger count
    // cannot be genuine and would only inflate the reserve below.
    const qint64 available = sectorsInFile();
    if (qint64(fatSectors) > available || qint64(difatSectors) > available)
        return fault(QStringLiteral("sector table of %1 sectors is larger than the file").arg(fatSectors), 44);
    // The sector numbers of the table itself: 109 in the header, the rest in a
    // chain of index sectors, each ending with the number of the next.
    std::vector<uint32_t> tableSectors;
    tableSectors.reserve(fatSectors);
    for (int i = 0; i < HeaderFatEntries && tableSectors.size() < fatSectors; ++i) {
        TRY_ASSIGN(const uint32_t sector, header.u32("sector table index"));
        tableSectors.push_back(sector);
    }
    // Each index sector holds this many numbers plus a final next link: 127 for 512-byte sectors.
    const uint32_t perIndexSector = sectorSize / 4 - 1;
    std::vector<bool> visited(size_t(available), false);
    uint32_t next = difatStart;
    // The loop runs only while numbers are missing. n caps how many index sectors are visited at
    // the count the header gives.
    for (uint32_t n = 0; tableSectors.size() < fatSectors; ++n) {
        if (n >= difatSectors || next >= available)
            return fault(QStringLiteral("sector table index sector %1 is not in the file").arg(next));
        if (visited[next])
            return fault(QStringLiteral("sector table index loops back to sector %1").arg(next));
        visited[next] = true;
        // Giving the sector's file offset lets errors from this reader name a position in the
        // file.
        binary::Reader index(QByteArrayView(data).sliced(sectorOffset(next), sectorSize), format, sectorOffset(next));
        for (uint32_t i = 0; i < perIndexSector && tableSectors.size() < fatSectors; ++i) {
            TRY_ASSIGN(const uint32_t sector, index.u32("sector table index"));
            tableSectors.push_back(sector);
        }
        // The next link is always the last four bytes, even when fewer numbers were taken from
        // this sector.
        RETURN_IF_ERROR(index.seek(sectorSize - 4, "sector table index"));
        TRY_ASSIGN(next, index.u32("sector table index"));
    }
    const uint32_t perSector = sectorSize / 4;
    fat.reserve(size_t(fatSectors) * perSector);
    // Each table sector adds sectorSize / 4 little-endian entries in order, so the entry for
    // sector n ends up at fat[n].
    for (const uint32_t sector : tableSectors) {
        if (sector >= available || sectorOffset(sector) + sectorSize > data.size())
            return fault(QStringLiteral("sector table sector %1 is not in the file").arg(sector));
        const char *bytes = data.constData() + sectorOffset(sector);
        for (uint32_t i = 0; i < perSector; ++i)
            fat.push_back(qFromLittleEndian<uint32_t>(bytes + 4 * i));
    }
    return {};
}

ErrorOr<void> Document::Private::readDirectory(uint32_t start)
{
    // The directory's length comes from its chain alone; each 128 bytes is one entry, and a
    // trailing remainder is ignored.
    TRY_ASSIGN(const QByteArray bytes, readWholeChain(start, QStringLiteral("directory")));
    const qsizetype count = bytes.size() / EntrySize;
    entries.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView raw = QByteArrayView(bytes).sliced(i * EntrySize, EntrySize);
        const auto *b = reinterpret_cast<const uchar *>(raw.data());
        Entry entry;
        entry.type = b[66];
        // The name length counts bytes, including the UTF-16 terminator: 10 bytes give a name of 4
        // characters.
        const uint16_t nameBytes = qFromLittleEndian<uint16_t>(b + 64);
        if (entry.type != Unallocated) {
            if (nameBytes < 2 || nameBytes > 64 || nameBytes % 2 != 0)
                return fault(QStringLiteral("directory entry %1 has a name of %2 bytes").arg(i).arg(nameBytes));
            QString name(qsizetype(nameBytes / 2 - 1), Qt::Uninitialized);
            for (qsizetype c = 0; c < name.size(); ++c)
                name[c] = QChar(qFromLittleEndian<char16_t>(b + 2 * c));
            entry.name = std::move(name);
        }
        entry.left = qFromLittleEndian<uint32_t>(b + 68);
        entry.right = qFromLittleEndian<uint32_t>(b + 72);
        entry.child = qFromLittleEndian<uint32_t>(b + 76);
        entry.start = qFromLittleEndian<uint32_t>(b + 116);
        entry.size = qFromLittleEndian<uint64_t>(b + 120);
        // Version 3 writers may leave anything in the upper half.
        if (majorVersion == 3)
            entry.size &= 0xFFFFFFFFu;
        entries.push_back(std::move(entry));
    }
    // Entry 0 must be the root; collectStreams and open both start from it.
    if (entries.empty() || entries.front().type != RootEntry)
        return fault(QStringLiteral("the directory has no root entry"));
    return {};
}

// Collects streams reachable from the root's child through left and right links. Children of
// storage entries are not followed, so only streams one level down are listed.
ErrorOr<void> Document::Private::collectStreams()
{
    // The root's children form a binary tree through left and right links.
    std::vector<bool> visited(entries.size(), false);
    std::vector<uint32_t> pending{entries.front().child};
    while (!pending.empty()) {
        const uint32_t id = pending.back();
        pending.pop_back();
        if (id == NoEntry)
            continue;
        // Entry 0 is the root itself, so a link back to it is refused like one past the end.
        if (id >= entries.size() || id == 0)
            return fault(QStringLiteral("the directory refers to entry %1 of %2").arg(id).arg(entries.size()));
        if (visited[id])
            return fault(QStringLiteral("the directory tree loops back to entry %1").arg(id));
        visited[id] = true;
        const Entry &entry = entries[id];
        if (entry.type == Unallocated)
            return fault(QStringLiteral("the directory refers to unused entry %1").arg(id));
        if (entry.type == StreamEntry)
            streams.push_back(id);
        pending.push_back(entry.left);
        pending.push_back(entry.right);
    }
    // Sorting by entry index gives the directory order streamNames promises, whatever order the
    // tree was walked in.
    std::sort(streams.begin(), streams.end());
    return {};
}

// Linear and case-insensitive; with two names equal but for case, the lower entry index wins.
const Entry *Document::Private::find(const QString &name) const
{
    for (const uint32_t id : streams)
        if (entries[id].name.compare(name, Qt::CaseInsensitive) == 0)
            return &entries[id];
    return nullptr;
}

Document::Document(std::shared_ptr<const Private> d) : d(std::move(d)) {}

// The order below is required: readFat needs readHeader's fields and reader position,
// readDirectory needs the FAT, and the mini stream needs the root entry.
ErrorOr<Document> Document::open(QByteArray data, QLatin1StringView format)
{
    auto d = std::make_shared<Private>();
    d->data = std::move(data);
    d->format = format;
    if (d->data.size() < HeaderSize)
        return d->fault(QStringLiteral("compound document of %1 bytes is shorter than its header").arg(d->data.size()), 0);
    // The reader is cut to 512 bytes, even for version 4, because every header field lies in that
    // range.
    binary::Reader header(QByteArrayView(d->data).first(std::min<qsizetype>(d->data.size(), HeaderSize)), format);
    uint32_t fatSectors = 0, directoryStart = 0, miniFatStart = 0, miniFatSectors = 0, difatStart = 0,
             difatSectors = 0;
    RETURN_IF_ERROR(d->readHeader(header, fatSectors, directoryStart, miniFatStart, miniFatSectors, difatStart,
                                  difatSectors));
    RETURN_IF_ERROR(d->readFat(header, fatSectors, difatStart, difatSectors));
    RETURN_IF_ERROR(d->readDirectory(directoryStart));
    RETURN_IF_ERROR(d->collectStreams());

    if (miniFatSectors > 0) {
        if (qint64(miniFatSectors) > d->sectorsInFile())
            return d->fault(QStringLiteral("mini sector table of %1 sectors is larger than the file").arg(miniFatSectors));
        // The mini sector table is a regular chain of exactly miniFatSectors sectors; a shorter
        // chain is an error.
        TRY_ASSIGN(const QByteArray table, d->readChain(false, miniFatStart, qint64(miniFatSectors) * d->sectorSize,
                                                        QStringLiteral("mini sector table")));
        d->miniFat.reserve(size_t(table.size() / 4));
        for (qsizetype i = 0; i + 4 <= table.size(); i += 4)
            d->miniFat.push_back(qFromLittleEndian<uint32_t>(table.constData() + i));
    }
    const Entry &root = d->entries.front();
    if (root.size > 0) {
        // Clamping keeps the uint64 size from wrapping negative as qint64; anything above the file
        // size is then refused.
        const qint64 size = qint64(std::min<uint64_t>(root.size, 1ull << 62));
        if (size > d->data.size())
            return d->fault(QStringLiteral("mini stream of %1 bytes is larger than the file of %2 bytes")
                                .arg(size)
                                .arg(d->data.size()));
        // Only the sector list is kept, enough sectors to cover the mini stream's size. readChain
        // turns a mini position into a file offset through it.
        TRY_ASSIGN(d->miniStreamSectors, d->chain(d->fat, root.start, (size + d->sectorSize - 1) / d->sectorSize,
                                                  QStringLiteral("mini stream")));
        d->miniStreamSize = size;
    }
    // Copies of the returned Document share this Private.
    return Document(std::move(d));
}

// Follows the sorted stream list, so names come in entry index order.
QStringList Document::streamNames() const
{
    QStringList names;
    for (const uint32_t id : d->streams)
        names.append(d->entries[id].name);
    return names;
}

bool Document::hasStream(const QString &name) const
{
    return d->find(name) != nullptr;
}

// Reports an unknown name as an error, not as an empty stream.
ErrorOr<QByteArray> Document::stream(const QString &name) const
{
    const Entry *entry = d->find(name);
    if (!entry)
        return d->fault(QStringLiteral("the compound document has no stream \"%1\"").arg(name));
    const QString what = QStringLiteral("stream \"%1\"").arg(entry->name);
    const qint64 size = qint64(std::min<uint64_t>(entry->size, 1ull << 62));
    // Size picks the source: 4,095 bytes are read from the mini stream, 4,096 from regular
    // sectors. A size of 0 reads no sector at all.
    return d->readChain(size < MiniStreamCutoff, entry->start, size, what);
}

} // namespace compound
