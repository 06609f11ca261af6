/*
 * Tests the binary Reader and the writer helpers that record parsers build on. Reader reads
 * little-endian integers and byte blocks from a byte array while tracking a position. Every read
 * returns ErrorOr, and a failed read must leave the position where it was and give a message that
 * starts with the format name passed to the reader. readSizedBlock shows the TRY_ASSIGN pattern,
 * where the first failing read's error is returned at once. The writer tests append values or
 * overwrite them in place, then read them back with the matching get functions.
 */
#include "binary/reader.h"
#include "binary/writer.h"

#include <QTest>

#include <limits>

using binary::ErrorOr;
using binary::Reader;

namespace {

// The largest qint64, used as a skip count that can never fit in the data.
constexpr qint64 LargestOffset = std::numeric_limits<qint64>::max();

// Reads a size and then that many bytes: the shape of every record parser.
ErrorOr<QByteArray> readSizedBlock(Reader &reader)
{
    // If the size read fails, its error is returned here and the bytes read never runs.
    TRY_ASSIGN(const quint16 size, reader.u16("block size"));
    TRY_ASSIGN(const QByteArrayView bytes, reader.bytes(size, "block"));
    return bytes.toByteArray();
}

} // namespace

class tst_Binary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void messageNamesFormatAndFileOffset();
    void tryAssignReturnsTheFirstError();
    void writerRoundTrip();
    void putOverwritesInPlace();
};

// One read from a reader over 'data' whose position is first set to 'start'.
// 'value' is the value read (for bytes: the first byte of the block); a read that fails must leave the position at 'start'.
void tst_Binary::read_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<QString>("read");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint64>("positionAfter");

    const QByteArray bytes = QByteArray::fromHex("0102030405060708FF");
    // Reads 01 at position 0 and moves to 1.
    QTest::newRow("u8") << bytes << qint64(0) << "u8" << qint64(0) << qint64(0) << true << qint64(0x01) << qint64(1);
    QTest::newRow("u16 is little-endian") << bytes << qint64(0) << "u16" << qint64(0) << qint64(0) << true << qint64(0x0201) << qint64(2);
    // From position 1, the bytes 02 03 04 05 read little-endian give 0x05040302, and the position
    // ends at 5.
    QTest::newRow("u32 is little-endian") << bytes << qint64(1) << "u32" << qint64(0) << qint64(0) << true << qint64(0x05040302) << qint64(5);
    // FE FF read as a signed 16-bit value is -2.
    QTest::newRow("i16 is signed") << QByteArray::fromHex("FEFF") << qint64(0) << "i16" << qint64(0) << qint64(0) << true << qint64(-2) << qint64(2);
    QTest::newRow("i32 is signed") << QByteArray::fromHex("FFFFFFFF") << qint64(0) << "i32" << qint64(0) << qint64(0) << true << qint64(-1) << qint64(4);
    QTest::newRow("last byte") << bytes << qint64(8) << "u8" << qint64(0) << qint64(0) << true << qint64(0xFF) << qint64(9);
    // At position 9 all nine bytes are used up: the read fails and the position stays at 9.
    QTest::newRow("u8 at the end") << bytes << qint64(9) << "u8" << qint64(0) << qint64(0) << false << qint64(0) << qint64(9);
    QTest::newRow("u16 one byte short") << bytes << qint64(8) << "u16" << qint64(0) << qint64(0) << false << qint64(0) << qint64(8);
    QTest::newRow("u32 one byte short") << bytes << qint64(6) << "u32" << qint64(0) << qint64(0) << false << qint64(0) << qint64(6);
    QTest::newRow("u32 of nothing") << QByteArray() << qint64(0) << "u32" << qint64(0) << qint64(0) << false << qint64(0) << qint64(0);
    // From position 4, skipping the 5 remaining bytes lands exactly on the end; skipping 6 fails.
    QTest::newRow("skip to the end") << bytes << qint64(4) << "skip" << qint64(0) << qint64(5) << true << qint64(0) << qint64(9);
    QTest::newRow("skip past the end") << bytes << qint64(4) << "skip" << qint64(0) << qint64(6) << false << qint64(0) << qint64(4);
    QTest::newRow("skip backwards") << bytes << qint64(4) << "skip" << qint64(0) << qint64(-1) << false << qint64(0) << qint64(4);
    QTest::newRow("skip a huge count") << bytes << qint64(4) << "skip" << qint64(0) << LargestOffset << false << qint64(0) << qint64(4);
    QTest::newRow("bytes") << bytes << qint64(2) << "bytes" << qint64(0) << qint64(3) << true << qint64(0x03) << qint64(5);
    QTest::newRow("bytes past the end") << bytes << qint64(2) << "bytes" << qint64(0) << qint64(8) << false << qint64(0) << qint64(2);
    // Seeking to the size, 9, is allowed; 10 is not.
    QTest::newRow("seek to the end") << bytes << qint64(0) << "seek" << qint64(9) << qint64(0) << true << qint64(0) << qint64(9);
    QTest::newRow("seek past the end") << bytes << qint64(0) << "seek" << qint64(10) << qint64(0) << false << qint64(0) << qint64(0);
    QTest::newRow("seek before the start") << bytes << qint64(3) << "seek" << qint64(-1) << qint64(0) << false << qint64(0) << qint64(3);
}

void tst_Binary::read()
{
    QFETCH(QByteArray, data);
    QFETCH(qint64, start);
    QFETCH(QString, read);
    QFETCH(qint64, offset);
    QFETCH(qint64, count);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    QFETCH(qint64, positionAfter);

    // The format name TEST must open every error message.
    Reader reader(data, QLatin1StringView("TEST"));
    // The start position is reached by seek, and that seek is itself checked to succeed.
    QVERIFY(reader.seek(start).hasValue());

    // The first byte of a block read, or -1 when it is empty.
    const auto firstByte = [](QByteArrayView block) { return block.isEmpty() ? qint64(-1) : qint64(quint8(block[0])); };
    bool succeeded = false;
    qint64 got = 0;
    QString message;
    // Records success and the message from any ErrorOr, and converts the value only when the read
    // succeeded.
    const auto take = [&](auto result, auto toValue) {
        succeeded = result.hasValue();
        message = result.errorMessage();
        if (succeeded)
            got = toValue(*result);
    };
    const auto same = [](auto v) { return qint64(v); };
    if (read == QLatin1String("u8"))
        take(reader.u8(), same);
    else if (read == QLatin1String("u16"))
        take(reader.u16(), same);
    else if (read == QLatin1String("u32"))
        take(reader.u32(), same);
    else if (read == QLatin1String("i16"))
        take(reader.i16(), same);
    else if (read == QLatin1String("i32"))
        take(reader.i32(), same);
    else if (read == QLatin1String("bytes"))
        take(reader.bytes(count, "bytes"), firstByte);
    else if (read == QLatin1String("skip")) {
        const auto result = reader.skip(count);
        succeeded = result.hasValue();
        message = result.errorMessage();
    } else if (read == QLatin1String("seek")) {
        const auto result = reader.seek(offset);
        succeeded = result.hasValue();
        message = result.errorMessage();
    } else {
        QFAIL("unknown read");
    }

    QCOMPARE(succeeded, ok);
    // The position is checked whether the read succeeded or failed; this is how the rule that a
    // failed read does not move is tested.
    QCOMPARE(reader.position(), positionAfter);
    if (ok)
        QCOMPARE(got, value);
    else
        QVERIFY(message.startsWith(QLatin1String("TEST: ")));
}

void tst_Binary::messageNamesFormatAndFileOffset()
{
    const QByteArray data(6, '\0');
    // The third argument, 100, is the block's offset in its file and is added to the position in
    // messages: the read fails at 4 and reports offset 104.
    Reader reader(data, QLatin1StringView("ACS"), 100);
    QVERIFY(reader.skip(4).hasValue());
    const auto size = reader.u32("image size");
    QVERIFY(size.isError());
    QCOMPARE(size.errorMessage(), QStringLiteral("ACS: image size runs past the end of its block (offset 104)"));
    QCOMPARE(binary::Error::plain(QStringLiteral("bank.mdb"), QStringLiteral("the file is empty.")).message(),
             QStringLiteral("bank.mdb: the file is empty."));
    // A plain error carries no offset.
    QVERIFY(!binary::Error::plain(QStringLiteral("bank.mdb"), QStringLiteral("x")).offset());
}

void tst_Binary::tryAssignReturnsTheFirstError()
{
    // 03 00 is a little-endian size of 3, followed by the three bytes that make "ABC".
    const QByteArray whole = QByteArray::fromHex("0300414243");
    Reader good(whole, QLatin1StringView("TEST"));
    const auto block = readSizedBlock(good);
    QVERIFY(block.hasValue());
    QCOMPARE(*block, QByteArray("ABC"));

    // The size says three bytes, two follow: the second read fails and its
    // error, not a later one, comes back.
    const QByteArray cut = QByteArray::fromHex("03004142");
    Reader bad(cut, QLatin1StringView("TEST"));
    const auto failed = readSizedBlock(bad);
    QVERIFY(failed.isError());
    // Offset 2 is where the block read starts, just after the size.
    QCOMPARE(failed.errorMessage(), QStringLiteral("TEST: block runs past the end of its block (offset 2)"));

    const QByteArray empty;
    Reader none(empty, QLatin1StringView("TEST"));
    // On empty input the size read fails at offset 0, and its error is the one returned.
    QCOMPARE(readSizedBlock(none).error().offset(), 0);
}

void tst_Binary::writerRoundTrip()
{
    QByteArray bytes;
    binary::append8(bytes, 0xAB);
    binary::append16(bytes, 0x1234);
    binary::append32(bytes, 0xDEADBEEF);
    binary::appendDouble(bytes, -2.5);
    // Only the first 7 bytes are compared (1 + 2 + 4); the 8 bytes of the double follow them.
    QCOMPARE(bytes.left(7), QByteArray::fromHex("AB3412EFBEADDE"));

    Reader reader(bytes, QLatin1StringView("TEST"));
    QCOMPARE(*reader.u8(), 0xAB);
    QCOMPARE(*reader.u16(), 0x1234);
    QCOMPARE(*reader.u32(), 0xDEADBEEFu);
    // The double is read with getDouble at the reader's position, 7, not through the reader.
    QCOMPARE(binary::getDouble(bytes, reader.position()), -2.5);
    // 15 bytes minus the 7 read leaves the double's 8 bytes unconsumed.
    QCOMPARE(reader.remaining(), 8);
}

void tst_Binary::putOverwritesInPlace()
{
    QByteArray bytes(8, '\0');
    binary::put16(bytes, 1, 0xBEEF);
    binary::put32(bytes, 4, 0x01020304);
    // put16 at offset 1 writes EF BE into bytes 1 and 2, and put32 at offset 4 writes 04 03 02 01
    // into bytes 4 to 7; the other bytes stay zero.
    QCOMPARE(bytes, QByteArray::fromHex("00EFBE0004030201"));
    QCOMPARE(binary::get16(bytes, 1), 0xBEEF);
    QCOMPARE(binary::get32(bytes, 4), 0x01020304u);

    QByteArray number;
    // A value with a fractional part comes back exactly through appendDouble and getDouble.
    binary::appendDouble(number, 44'000.75);
    QCOMPARE(binary::getDouble(number, 0), 44'000.75);
}

QTEST_GUILESS_MAIN(tst_Binary)
#include "tst_binary.moc"
