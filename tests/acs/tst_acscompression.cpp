/*
 * Tests acs::decompress together with acs::compress and acs::compressLiteralsOnly. blockFromBits
 * turns readable token bits into a block, packing the bits from the low end of each byte after a
 * leading zero byte. Known blocks must decode exactly, generated data must come back equal through
 * both compressors, and malformed blocks must be refused with an error starting "ACS: ".
 * decompress is always given the expected output size, and several refusals depend on it.
 */
#include "acs/acscompression.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// A block from token bits written in stream order ("0 10000010" is the literal
// 'A'), followed by the end marker, padding and the final 0xFF bytes.
QByteArray blockFromBits(const char *text)
{
    // The block opens with a zero byte, which decompress requires (see the "no leading zero" row).
    QByteArray block(1, '\0');
    int used = 0;
    uint8_t byte = 0;
    auto put = [&](int bit) {
        // Bits fill each byte from bit 0 upward, so the first token bit is the lowest bit of byte
        // 1.
        byte = uint8_t(byte | (bit << used));
        if (++used == 8) {
            block.append(char(byte));
            byte = 0;
            used = 0;
        }
    };
    // Spaces and any other characters than 0 and 1 are skipped, so the tokens can be grouped for
    // reading.
    for (const char *c = text; *c; ++c)
        if (*c == '0' || *c == '1')
            put(*c - '0');
    // Twenty-four one bits follow the tokens, and more ones then fill out the last partial byte.
    for (int i = 0; i < 24; ++i)
        put(1);
    while (used != 0)
        put(1);
    // Three whole 0xFF bytes are appended after the padded bits.
    return block + QByteArray(3, '\xFF');
}

} // namespace

class TestAcsCompression : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesKnownBlocks_data();
    void decodesKnownBlocks();
    void roundTrips_data();
    void roundTrips();
    void refusesMalformedBlocks_data();
    void refusesMalformedBlocks();
};

void TestAcsCompression::decodesKnownBlocks_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << QByteArray::fromHex("00FFFFFFFFFFFF") << QByteArray();
    QTest::newRow("built from bits") << blockFromBits("0 10000010 1 0 000000 10 1") << QByteArray("AAAAA");
    QTest::newRow("two literals") << QByteArray::fromHex("008208FDFFFFFFFFFFFF") << QByteArray("AB");
    // A literal, a run copy at distance 1, a literal, a copy at distance 6.
    QTest::newRow("runs and repeats") << QByteArray::fromHex("000E024AA562FDFFFFFFFFFFFF")
                                      << QByteArray::fromHex("07070707072A07070707072A");
}

void TestAcsCompression::decodesKnownBlocks()
{
    QFETCH(QByteArray, block);
    QFETCH(QByteArray, expected);
    // The expected size is passed in, so a block must produce exactly that many bytes (see the
    // "output too long" and "output too short" rows).
    const auto decoded = acs::decompress(block, expected.size());
    QVERIFY2(decoded.hasValue(), qPrintable(decoded.errorMessage()));
    QCOMPARE(*decoded, expected);
}

void TestAcsCompression::roundTrips_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("stride");

    // The fixed seed gives the same noise on every run.
    QRandomGenerator random(4711);
    auto noise = [&](int size, int alphabet) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(alphabet));
        return bytes;
    };
    QByteArray picture;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 300; ++x)
            picture.append(char(x * x + y > 40000 ? 7 : (x / 10 + y / 20) % 16));
    // Copies of a block placed further back than 4,672 bytes use the 20-bit class.
    QByteArray far = noise(6000, 256);
    // The first 3000 bytes are appended after 6000 bytes of noise, so every copy's source lies
    // 6000 bytes back.
    far += far.left(3000);

    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("one byte") << QByteArray("x") << 0;
    QTest::newRow("two bytes") << QByteArray("xy") << 0;
    QTest::newRow("long run") << QByteArray(20000, '\x05') << 0;
    // The row's name counts the 4097 zero bytes that follow the first of 4098.
    QTest::newRow("run of 4097") << QByteArray(4098, '\0') << 0;
    QTest::newRow("noise") << noise(5000, 256) << 0;
    QTest::newRow("few colours") << noise(30000, 3) << 0;
    QTest::newRow("picture rows") << picture << 300;
    QTest::newRow("far copies") << far << 0;
    // Copies that overlap what they write, at distances other than 1.
    QTest::newRow("pattern of 3 repeated") << QByteArray("abc").repeated(1000) + "ab" << 0;
    // Seven random bytes repeated 3001 times make copies at distance 7 that overlap their own
    // output.
    QTest::newRow("pattern of 7 repeated") << noise(7, 256).repeated(3001) << 0;
    QTest::newRow("all byte values") << [] {
        QByteArray all;
        // char(i) wraps, so the 1024 bytes hold each value from 0 to 255 four times.
        for (int i = 0; i < 1024; ++i)
            all.append(char(i));
        return all;
    }() << 0;
}

void TestAcsCompression::roundTrips()
{
    QFETCH(QByteArray, data);
    QFETCH(int, stride);

    // Both compressors must produce a block that opens with a zero byte, ends in 0xFF bytes and
    // decodes to the input.
    for (const QByteArray &block : {acs::compress(data, stride), acs::compressLiteralsOnly(data)}) {
        QCOMPARE(block.at(0), '\0');
        // Blocks end in at least six 0xFF bytes, which strict decoders require.
        QVERIFY(block.endsWith(QByteArray(6, '\xFF')));
        const auto decoded = acs::decompress(block, data.size());
        QVERIFY2(decoded.hasValue(), qPrintable(decoded.errorMessage()));
        QCOMPARE(*decoded, data);
    }
    // Literal-only output costs 9 bits per byte rounded up to whole bytes, plus 7 bytes. For 2
    // bytes that is (18 + 7) / 8 + 7 = 10; for empty input it is 7.
    QCOMPARE(acs::compressLiteralsOnly(data).size(), (9 * data.size() + 7) / 8 + 7);
}

void TestAcsCompression::refusesMalformedBlocks_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("expectedSize");

    const QByteArray twoLiterals = QByteArray::fromHex("008208FDFFFFFFFFFFFF");
    // Each row pairs a block with the size asked for, and for some rows the size alone makes a
    // block fail that would otherwise decode.
    QTest::newRow("empty input") << QByteArray() << 0;
    QTest::newRow("too short") << QByteArray::fromHex("00FFFFFF") << 0;
    QTest::newRow("no leading zero") << QByteArray::fromHex("01FFFFFFFFFFFF") << 0;
    QTest::newRow("no end marker") << QByteArray::fromHex("0000000000000000") << 8;
    // The two-literal block decodes to 2 bytes, so asking for 1 or for 3 is refused.
    QTest::newRow("output too long") << twoLiterals << 1;
    QTest::newRow("output too short") << twoLiterals << 3;
    QTest::newRow("copy before start") << blockFromBits("1 0 000000 0") << 10;
    QTest::newRow("distance beyond output") << blockFromBits("0 10000010 1 0 100000 0") << 10;
    QTest::newRow("length prefix too long") << blockFromBits("0 10000010 1 0 000000 111111111111 0") << 9000;
    QTest::newRow("literal past the end") << blockFromBits("0 10000010 0 10000010") << 1;
    // The block from the "runs and repeats" row decodes to 12 bytes, but only 8 are asked for.
    QTest::newRow("copy past the end") << QByteArray::fromHex("000E024AA562FDFFFFFFFFFFFF") << 8;
}

void TestAcsCompression::refusesMalformedBlocks()
{
    QFETCH(QByteArray, block);
    QFETCH(int, expectedSize);
    const auto decoded = acs::decompress(block, expectedSize);
    QVERIFY(decoded.isError());
    // Only the "ACS: " prefix is checked, not the wording after it.
    QVERIFY(decoded.errorMessage().startsWith(QLatin1String("ACS: ")));
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object.
QTEST_APPLESS_MAIN(TestAcsCompression)
#include "tst_acscompression.moc"
