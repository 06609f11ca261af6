/*
 * Checks compound::Document against documents built by compoundtest::document, which reports
 * through a Layout where each sector, table and directory entry was placed. readsStreams reads
 * every stream back and compares bytes for three builds: version 3, version 4, and version 3 with
 * its sector table reaching an index sector. damaged_data copies one good version 3 document per
 * row and overwrites a single field or chain link at an offset taken from that Layout. damaged
 * then expects the failure either from open or from a later stream read, with a message that
 * begins with the name given to open.
 */
#include "compound/compounddocument.h"

#include "compoundtestdocument.h"

#include <QTest>

#include <functional>

// The container of older character files: streams come back byte for byte
// from both versions and both kinds of sector, and every damage to the
// structure gives a message instead of a wrong read, a loop or a crash.

using compoundtest::put16;
using compoundtest::put32;

namespace {

// Byte i is (i * 7 + seed) mod 256, so seed 1 gives 1, 8, 15 and so on. The sequence repeats every
// 256 bytes, and the different seeds keep the short and long streams apart.
QByteArray pattern(qsizetype size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + seed) & 0xFF);
    return bytes;
}

// A short stream (two mini sectors), a long one (ten sectors) and an empty one.
QList<std::pair<QString, QByteArray>> sampleStreams()
{
    return {{QStringLiteral("short"), pattern(100, 1)},
            {QStringLiteral("long"), pattern(5000, 2)},
            {QStringLiteral("empty"), QByteArray()}};
}

// The document with its sector table grown to 110 sectors, so that the last
// one is listed in an index sector rather than in the header. The added
// sectors link nothing: they describe sectors past the end of the file.
QByteArray withIndexSector(QByteArray bytes, const compoundtest::Layout &layout)
{
    // 109 added table sectors make 110 in all. The header's slots from offset 76 to 508 hold only
    // 109, so exactly one sector, the last added, has to be listed in the index sector.
    constexpr uint32_t Added = 109;
    const uint32_t firstAdded = layout.sectorCount;
    const uint32_t index = firstAdded + Added;
    // A 512-byte table sector holds 128 entries, and the loop below writes each new sector's own
    // entry into the first table sector.
    Q_ASSERT(index < 128); // the first table sector still describes them all
    QByteArray freeSector(512, char(0xFF));
    for (uint32_t i = 0; i < Added; ++i)
        bytes.append(freeSector);
    QByteArray indexSector = freeSector;
    // Its first entry lists added sector i = 108, which has no header slot. The entry at 508 links
    // to a next index sector, and here it ends the chain.
    put32(indexSector, 0, firstAdded + Added - 1);
    put32(indexSector, 508, compoundtest::EndOfChain);
    bytes.append(indexSector);
    for (uint32_t i = 0; i < Added; ++i) {
        put32(bytes, layout.fatOffset() + 4 * (firstAdded + i), 0xFFFFFFFD); // a table sector
        // Slot 0 at offset 76 keeps the original table sector, so added sector i takes slot i + 1.
        // For i = 108 that slot would fall at offset 512, past the header.
        if (i < 108)
            put32(bytes, 76 + 4 * (i + 1), firstAdded + i);
    }
    put32(bytes, layout.fatOffset() + 4 * index, 0xFFFFFFFC); // an index sector
    // The table sector count at 44 becomes 110, the index chain starts at 68, and 72 counts one
    // index sector. The row that zeroes 72 depends on this.
    put32(bytes, 44, 1 + Added);
    put32(bytes, 68, index);
    put32(bytes, 72, 1);
    return bytes;
}

} // namespace

class TestCompoundDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsStreams_data();
    void readsStreams();
    void namesIgnoreCase();
    void damaged_data();
    void damaged();
};

void TestCompoundDocument::readsStreams_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("indexSector");
    QTest::newRow("version 3, 512-byte sectors") << 3 << false;
    QTest::newRow("version 4, 4096-byte sectors") << 4 << false;
    QTest::newRow("version 3, sector table index sector") << 3 << true;
}

void TestCompoundDocument::readsStreams()
{
    QFETCH(int, version);
    QFETCH(bool, indexSector);
    const auto streams = sampleStreams();
    compoundtest::Layout layout;
    QByteArray bytes = compoundtest::document(streams, version, &layout);
    if (indexSector)
        bytes = withIndexSector(bytes, layout);
    // The second argument prefixes every error message, which damaged checks as "TEST: ".
    const auto document = compound::Document::open(bytes, QLatin1StringView("TEST"));
    QVERIFY2(document.hasValue(), qPrintable(document.errorMessage()));
    // Names must come back in the order the builder wrote them. Each stream, the empty one
    // included, must also read back equal.
    QCOMPARE(document->streamNames(), (QStringList{QStringLiteral("short"), QStringLiteral("long"), QStringLiteral("empty")}));
    for (const auto &[name, bytes] : streams) {
        const auto read = document->stream(name);
        QVERIFY2(read.hasValue(), qPrintable(read.errorMessage()));
        QCOMPARE(*read, bytes);
    }
}

// Both hasStream and stream ignore case. A missing name gives an error value that quotes the name
// as asked.
void TestCompoundDocument::namesIgnoreCase()
{
    const auto document = compound::Document::open(compoundtest::document(sampleStreams()), QLatin1StringView("TEST"));
    QVERIFY(document.hasValue());
    QVERIFY(document->hasStream(QStringLiteral("LONG")));
    QCOMPARE(*document->stream(QStringLiteral("Short")), pattern(100, 1));
    const auto missing = document->stream(QStringLiteral("other"));
    QVERIFY(missing.isError());
    QCOMPARE(missing.errorMessage(), QStringLiteral("TEST: the compound document has no stream \"other\""));
}

// Open rows must fail inside Document::open. Stream rows must open cleanly and fail only when the
// named stream is read.
enum Stage { Open, Stream };
// Lets QTest::addColumn and QFETCH carry Stage as a row value.
Q_DECLARE_METATYPE(Stage)

void TestCompoundDocument::damaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Stage>("stage");
    QTest::addColumn<QString>("stream");
    QTest::addColumn<QString>("mentions");

    // Every offset below is computed from l, the record of where the good document put each part.
    compoundtest::Layout l;
    const QByteArray good = compoundtest::document(sampleStreams(), 3, &l);
    // Index 1 is "long", the second stream. The rows treat its ten sectors as consecutive, so
    // longStart + 3 is its fourth sector and longStart + 8 its ninth.
    const uint32_t longStart = l.streamStarts[1];
    const qsizetype miniFat = l.sectorOffset(l.miniFatStart);
    // Gives the byte offset of a sector's entry within the first table sector.
    auto fatEntry = [&](uint32_t sector) { return l.fatOffset() + 4 * qsizetype(sector); };
    // Each row starts from a fresh copy of good, so one row's damage never reaches another row.
    auto row = [&](const char *name, Stage stage, const QString &stream, const QString &mentions,
                   const std::function<void(QByteArray &)> &damage) {
        QByteArray bytes = good;
        damage(bytes);
        QTest::newRow(name) << bytes << stage << stream << mentions;
    };
    const QString shortStream = QStringLiteral("short");
    const QString longStream = QStringLiteral("long");

    row("empty file", Open, {}, "shorter than its header", [](QByteArray &b) { b.clear(); });
    row("cut inside the header", Open, {}, "shorter than its header", [](QByteArray &b) { b.truncate(300); });
    row("other signature", Open, {}, "not a compound document", [](QByteArray &b) { b[0] = 'X'; });
    row("version 5", Open, {}, "neither 3 nor 4", [](QByteArray &b) { put16(b, 26, 5); });
    row("sector size of version 4 in version 3", Open, {}, "do not match", [](QByteArray &b) { put16(b, 30, 12); });
    row("mini stream cut-off other than 4096", Open, {}, "cut-off", [](QByteArray &b) { put32(b, 56, 512); });
    row("sector table larger than the file", Open, {}, "larger than the file",
        [](QByteArray &b) { put32(b, 44, 0x10000000); });
    // The count claims two table sectors, but the header's second slot still holds 0xFFFFFFFF,
    // which the message prints in decimal.
    row("second sector table sector unset", Open, {}, "sector table sector 4294967295",
        [](QByteArray &b) { put32(b, 44, 2); });
    row("sector table beyond the file", Open, {}, "not in the file", [](QByteArray &b) { put32(b, 76, 4000); });
    // Built directly because the damage starts from the index sector document. With 72 zeroed, 110
    // table sectors are counted but the header lists only 109.
    QTest::newRow("sector table index sector not counted")
        << [&] {
               QByteArray b = withIndexSector(good, l);
               put32(b, 72, 0);
               return b;
           }()
        << Open << QString() << "index sector";
    row("directory starts beyond the sector table", Open, {}, "not in the file",
        [](QByteArray &b) { put32(b, 48, 0x00FFFFFF); });
    // The directory's first sector now links back to itself.
    row("directory chain loops", Open, {}, "loops back",
        [&](QByteArray &b) { put32(b, fatEntry(l.directoryStart), l.directoryStart); });
    // Byte 66 of an entry is its type. Entry 0 becomes type 2, a stream, which leaves no root.
    row("directory without a root", Open, {}, "no root entry",
        [&](QByteArray &b) { b[l.entryOffset(0) + 66] = 2; });
    // A sibling link of entry 2 now points at entry 1, which the tree walk has already met.
    row("directory tree loops", Open, {}, "tree loops back",
        [&](QByteArray &b) { put32(b, l.entryOffset(2) + 72, 1); });
    // Entry 0's child link names entry 99, which is not in the directory.
    row("directory refers to a missing entry", Open, {}, "refers to entry",
        [&](QByteArray &b) { put32(b, l.entryOffset(0) + 76, 99); });
    // The name length at 64 claims 100 bytes, more than the 64-byte name field can hold.
    row("name longer than its field", Open, {}, "has a name of",
        [&](QByteArray &b) { put16(b, l.entryOffset(1) + 64, 100); });
    // Entry 0's size at 120 is the mini stream's size, and a value near 4 GB exceeds the file.
    row("mini stream larger than the file", Open, {}, "larger than the file",
        [&](QByteArray &b) { put32(b, l.entryOffset(0) + 120, 0xFFFFFF00); });

    row("stream chain loops", Stream, longStream, "loops back",
        [&](QByteArray &b) { put32(b, fatEntry(longStart + 3), longStart); });
    // The chain now ends after four of the stream's ten sectors.
    row("stream chain ends early", Stream, longStream, "ends after",
        [&](QByteArray &b) { put32(b, fatEntry(longStart + 3), compoundtest::EndOfChain); });
    // The ninth sector now links to sector sectorCount + 20, which the table marks as the end of
    // the chain but which lies past the file's last byte.
    row("stream sector beyond the end of the file", Stream, longStream, "beyond the end of the file", [&](QByteArray &b) {
        put32(b, fatEntry(longStart + 8), l.sectorCount + 20);
        put32(b, fatEntry(l.sectorCount + 20), compoundtest::EndOfChain);
    });
    // Dropping 600 bytes removes more than one whole 512-byte sector from the end.
    row("file cut short", Stream, longStream, "beyond the end of the file",
        [](QByteArray &b) { b.truncate(b.size() - 600); });
    // A free marker in the middle of a chain is not a sector number, so it is reported as not in
    // the file.
    row("stream sector marked free", Stream, longStream, "not in the file",
        [&](QByteArray &b) { put32(b, fatEntry(longStart + 3), compoundtest::FreeSector); });
    row("stream size far beyond the file", Stream, longStream, "larger than the file",
        [&](QByteArray &b) { put32(b, l.entryOffset(2) + 120, 0xFFFFFFF0); });
    // 4000 is still below the 4096 cut-off, so the stream is still read from the mini stream,
    // which holds far less.
    row("short stream larger than the mini stream", Stream, shortStream, "larger than the mini stream",
        [&](QByteArray &b) { put32(b, l.entryOffset(1) + 120, 4000); });
    row("mini stream sector beyond the end of the file", Stream, shortStream, "beyond the end of the file",
        [&](QByteArray &b) {
            // The far sector takes over the mini stream's first table entry, so the chain stays
            // the same while root's start sector at 116 now points past the file.
            const uint32_t far = l.sectorCount + 20;
            put32(b, fatEntry(far), qFromLittleEndian<uint32_t>(b.constData() + fatEntry(l.miniStreamStart)));
            put32(b, l.entryOffset(0) + 116, far);
        });
    // Mini sector 0's entry now links to itself.
    row("mini chain loops", Stream, shortStream, "loops back", [&](QByteArray &b) { put32(b, miniFat, 0); });
    // The short stream needs two mini sectors, but its chain now ends after one.
    row("mini chain ends early", Stream, shortStream, "ends after",
        [&](QByteArray &b) { put32(b, miniFat, compoundtest::EndOfChain); });
}

// Both stages check the prefix and the row's phrase. Open rows return right after, while Stream
// rows first require open to succeed.
void TestCompoundDocument::damaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Stage, stage);
    QFETCH(QString, stream);
    QFETCH(QString, mentions);
    const auto document = compound::Document::open(bytes, QLatin1StringView("TEST"));
    if (stage == Open) {
        QVERIFY(document.isError());
        QVERIFY2(document.errorMessage().startsWith(QLatin1String("TEST: ")), qPrintable(document.errorMessage()));
        QVERIFY2(document.errorMessage().contains(mentions), qPrintable(document.errorMessage()));
        return;
    }
    QVERIFY2(document.hasValue(), qPrintable(document.errorMessage()));
    const auto read = document->stream(stream);
    QVERIFY(read.isError());
    QVERIFY2(read.errorMessage().startsWith(QLatin1String("TEST: ")), qPrintable(read.errorMessage()));
    QVERIFY2(read.errorMessage().contains(mentions), qPrintable(read.errorMessage()));
}

QTEST_MAIN(TestCompoundDocument)
#include "tst_compounddocument.moc"
