/*
 * Tests a Jet 4 database writer by writing files and checking them three ways: against small
 * decoders of the header masks and page rows written here, against the mdbtools command-line
 * programs, and against the project's own reader. The helpers in the anonymous namespace undo the
 * RC4 header mask, recover the password and the key of the SID mask, and split data pages into
 * rows, so the checks rest only on the format description. Every test slot writes into the shared
 * temporary directory m_dir, and initTestCase must run first to check that directory and look up
 * the mdbtools programs. Data functions build table definitions aimed at storage boundaries,
 * Unicode, NULLs and invalid input.
 */
#include "jet/database.h"
#include "jet/jet4format.h"
#include "jet/jet4writer.h"
#include "binary/writer.h"

#include "missing.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

using jet::ColumnDefinition;
using jet::ColumnType;
using jet::TableDefinition;

Q_DECLARE_METATYPE(QList<jet::TableDefinition>)

namespace {

// RC4 as the format describes it, written here independently of the writer so
// that the tests check the file against the description, not against itself.
QByteArray rc4(const std::array<quint8, 4> &key, QByteArray data)
{
    // Key scheduling starts from the identity permutation.
    std::array<quint8, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = quint8(i);
    int j = 0;
    // Each of the 256 steps mixes in key byte i % 4, so the four key bytes are used 64 times each.
    for (int i = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    // Each byte is XORed with the next keystream byte, so applying the function twice with the
    // same key gives back the input, and one call serves both to mask and to unmask.
    int x = 0;
    int y = 0;
    for (char &byte : data) {
        x = (x + 1) & 0xFF;
        y = (y + s[x]) & 0xFF;
        std::swap(s[x], s[y]);
        byte = char(quint8(byte) ^ s[(s[x] + s[y]) & 0xFF]);
    }
    return data;
}

// Splits a 32-bit key into bytes, least significant first: 0xA4F43955 gives {0x55, 0x39, 0xF4,
// 0xA4}.
std::array<quint8, 4> keyBytes(quint32 key)
{
    return {quint8(key), quint8(key >> 8), quint8(key >> 16), quint8(key >> 24)};
}

// The clear header page: bytes 0x18 to 0x97 lie under a fixed RC4 mask.
QByteArray clearHeader(const QString &path)
{
    // Returns an empty array when the file cannot be opened, and fewer than 4096 bytes for a
    // shorter file; password() checks the size.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray page = file.read(4096);
    // Only the 0x80 bytes from offset 0x18 are unmasked and put back in place; the rest of the
    // page is returned as read.
    const QByteArray clear = rc4({0xC7, 0xDA, 0x39, 0x6B}, page.mid(0x18, 0x80));
    page.replace(0x18, 0x80, clear);
    return page;
}

double creationDate(const QByteArray &header)
{
    // A day count as produced by jet::jet4::oleDate; its whole days drive the password mask, and
    // its raw first four bytes seed the SID key.
    return binary::getDouble(header, 0x72);
}

// The password field XORed with the creation mask (the whole days of the
// creation date as four little-endian bytes).
QByteArray unmaskedPasswordField(const QByteArray &header)
{
    // Truncation toward zero keeps whole days: 45454.396 gives 45454 = 0xB18E, so the mask repeats
    // the bytes 8E B1 00 00, which is exactly the no-password field start in headerMasks_data.
    const quint32 days = quint32(qint32(creationDate(header)));
    QByteArray field = header.mid(0x42, 40);
    for (int k = 0; k < 40; ++k)
        field[k] = char(quint8(field[k]) ^ quint8(days >> (8 * (k % 4))));
    return field;
}

QString passwordOf(const QByteArray &header)
{
    const QByteArray field = unmaskedPasswordField(header);
    QString password;
    // Reads at most 20 UTF-16 code units and stops at the first zero unit, so a password filling
    // all 20 units needs no terminator, and a zero first unit gives an empty string.
    for (int i = 0; i < 20; ++i) {
        const char16_t unit = binary::get16(field, 2 * i);
        if (unit == 0)
            break;
        password.append(QChar(unit));
    }
    return password;
}

// The key of the SID mask: the raw low four bytes of the creation date,
// folded with the even bytes of the clear password field and the 40 header
// bytes after it.
std::array<quint8, 4> sidKeyOf(const QByteArray &header)
{
    // The 80 bytes from 0x42 are the 40-byte password field, replaced by its unmasked form, and
    // the 40 header bytes after it.
    QByteArray region = header.mid(0x42, 80);
    region.replace(0, 40, unmaskedPasswordField(header));
    // The start value is read by binary::get32 from the stored double's first four bytes, not from
    // the whole-day count used for the password mask.
    quint32 key = binary::get32(header, 0x72);
    // Only the even-indexed bytes 0, 2, ..., 78 are folded in, and byte i is shifted left by i %
    // 24, so shifts run 0 to 23 and restart at i = 24, reaching up to bit 30.
    for (int i = 0; i < 40; ++i)
        key ^= quint32(quint8(region[2 * i])) << (i % 24);
    return keyBytes(key);
}

// The rows of every data page the given table definition page owns, read
// by the row layout the format describes.
QList<QByteArray> rowsOwnedBy(const QByteArray &file, quint32 tdefPage)
{
    QList<QByteArray> rows;
    // Visits every full 4096-byte page after page 0; a trailing partial page is skipped.
    for (qsizetype offset = 4096; offset + 4096 <= file.size(); offset += 4096) {
        const QByteArray page = file.mid(offset, 4096);
        // A page counts as one of the table's data pages only if its first byte is 0x01 and its
        // 32-bit value at offset 4 equals tdefPage.
        if (page.at(0) != 0x01 || binary::get32(page, 4) != tdefPage)
            continue;
        // The row count is at offset 12, and the two-byte row offsets follow from offset 14.
        const int count = binary::get16(page, 12);
        int end = 4096;
        for (int i = 0; i < count; ++i) {
            // Rows fill the page from its end toward its start, so row i runs from its own offset
            // up to the previous row's offset, and the first row runs to the page end: offsets
            // 4000 then 3900 give rows of 96 and 100 bytes. The 13-bit mask covers every offset
            // inside a page.
            const int start = binary::get16(page, 14 + 2 * i) & 0x1FFF;
            rows.append(page.mid(start, end - start));
            end = start;
        }
    }
    return rows;
}

// A variable-length column's bytes: the offsets sit before the variable
// count at the row's end, the last variable column's first, the end of the
// variable data before them.
QByteArray variableColumn(const QByteArray &row, int columns, int variables, int index)
{
    // The two bytes before the trailing null bitmap of (columns + 7) / 8 bytes hold the variable
    // count: with 17 columns the bitmap is 3 bytes, so in a 100-byte row the count sits at 95.
    const int countAt = int(row.size()) - (columns + 7) / 8 - 2;
    const auto at = [&](int position) { return int(binary::get16(row, position)); };
    // Offset i is stored at countAt - 2(i + 1), so with countAt 95 column 0's offset is at 93 and
    // column 1's at 91. index == variables reads the end-of-data value below all the offsets (at
    // 71 for 11 variables), which closes the last column.
    const auto offsetOf = [&](int i) { return i == variables ? at(countAt - 2 * variables - 2) : at(countAt - 2 * (i + 1)); };
    // A column spans from its own offset to the next one's, so index must be below variables.
    return row.mid(offsetOf(index), offsetOf(index + 1) - offsetOf(index));
}

QString tool(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Forcing C.UTF-8 lets the callers decode mdbtools output with QString::fromUtf8 whatever the
    // host locale is.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(tool(program), arguments);
    // A two-minute timeout, a crash or a non-zero exit code logs stderr and returns an empty
    // result. The caller's comparison then fails; the test is not aborted here.
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning() << program << arguments << "failed:" << process.readAllStandardError();
        return {};
    }
    return process.readAllStandardOutput();
}

// A value as mdb-export prints it by default: numbers bare, text in double
// quotes with quotes doubled, NULL and empty text as nothing. mdbtools reads
// Jet 4 text as UCS-2, so every half of a character outside the BMP prints
// as '?'.
QString exportedValue(const ColumnDefinition &column, const QVariant &value)
{
    // NULL and empty text both print as nothing, so the expected export cannot tell them apart.
    if (value.isNull())
        return {};
    // Long Integer values print in decimal without quotes, for example -2147483648.
    if (column.type == ColumnType::LongInteger)
        return QString::number(value.toInt());
    QString text = value.toString();
    if (text.isEmpty())
        return {};
    for (QChar &c : text) {
        if (c.isSurrogate())
            c = QLatin1Char('?');
    }
    // Quotes are doubled before wrapping: He said "hi" becomes "He said ""hi""". Commas and line
    // breaks stay as they are inside the quotes.
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString expectedExport(const TableDefinition &table)
{
    // Builds the whole expected mdb-export output: one line of column names, then one
    // comma-separated line per row in the given order.
    QStringList lines;
    QStringList header;
    for (const ColumnDefinition &column : table.columns)
        header.append(column.name);
    // Column names are written without quotes.
    lines.append(header.join(QLatin1Char(',')));
    for (const QVariantList &row : table.rows) {
        QStringList fields;
        for (int c = 0; c < row.size(); ++c)
            fields.append(exportedValue(table.columns.at(c), row.at(c)));
        lines.append(fields.join(QLatin1Char(',')));
    }
    // Every line ends in a newline, the last one included.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString schemaType(const ColumnDefinition &column)
{
    // Gives the type text mdb-schema is expected to print after each column name. Memo columns are
    // always expected as Memo/Hyperlink (255), and an unlisted type returns an empty string.
    switch (column.type) {
    case ColumnType::LongInteger: return QStringLiteral("Long Integer");
    case ColumnType::Text: return QStringLiteral("Text (%1)").arg(column.textLength);
    case ColumnType::Memo: return QStringLiteral("Memo/Hyperlink (255)");
    }
    return {};
}

// Text of the given length that changes along its way, with quotes, commas
// and line breaks that the export must carry through.
QString longText(int length, int seed)
{
    // The pattern carries a quote pair, a comma, a newline and a semicolon, so every generated
    // text exercises export quoting.
    static const QString pattern = QStringLiteral("Lumacore \"rule\" %1, line\nnext; ");
    QString text;
    int n = seed;
    // Appends the pattern with numbers counting up from seed until the text is long enough, then
    // cuts it to exactly length characters; length 0 gives an empty string.
    while (text.size() < length)
        text += pattern.arg(n++);
    text.truncate(length);
    return text;
}

TableDefinition questionTable(const QString &name, const QList<QPair<QVariant, QVariant>> &questions)
{
    TableDefinition table;
    table.name = name;
    // Every question table has a Long Integer ID and two Memo columns.
    table.columns = {{QStringLiteral("ID"), ColumnType::LongInteger},
                     {QStringLiteral("Question"), ColumnType::Memo},
                     {QStringLiteral("Answer"), ColumnType::Memo}};
    // IDs count from 1 in pair order; an empty list gives a table with no rows.
    int id = 1;
    for (const auto &[question, answer] : questions)
        table.rows.append({id++, question, answer});
    return table;
}

QString unicodeSample(int i)
{
    // The samples span Latin accents, Greek, Cyrillic, CJK, Hebrew and Arabic, symbols, characters
    // whose low byte is zero, and characters outside the BMP.
    static const QStringList samples = {
        QStringLiteral("café crème, Straße, naïve Ångström"),
        QStringLiteral("Ελληνικά και Кириллица"),
        QStringLiteral("中文字符与日本語のテキスト、한국어"),
        QStringLiteral("עברית ועربية"),
        QStringLiteral("€uro 5 ‰ – “quoted” ✓"),
        QStringLiteral("Ā with a zero low byte: ĀĀ Ȁ"),
        QStringLiteral("emoji 😀 and 🚀 outside the BMP"),
    };
    // Indices wrap around the seven samples, so unicodeSample(i + 3) gives a different sample for
    // the same i.
    return samples.at(i % samples.size());
}

} // namespace

class tst_Jet4Writer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void headerMasks_data();
    void headerMasks();
    void roundTrip_data();
    void roundTrip();
    void password_data();
    void password();
    void datedFromSourceDateEpoch_data();
    void datedFromSourceDateEpoch();
    void refusesBadInput_data();
    void refusesBadInput();

private:
    // One temporary directory serves the whole run. roundTrip names its files after the data tag,
    // while the other tests reuse fixed names and overwrite them.
    QTemporaryDir m_dir;
};

void tst_Jet4Writer::initTestCase()
{
    // The directory must exist before any test writes into it.
    QVERIFY(m_dir.isValid());
    // Each mdbtools program used by roundTrip is searched on PATH, and a missing one is handed to
    // PARLENTA_MISSING.
    for (const char *name : {"mdb-ver", "mdb-tables", "mdb-schema", "mdb-export"}) {
        if (tool(QString::fromLatin1(name)).isEmpty())
            PARLENTA_MISSING(QStringLiteral("the program %1 (Debian package mdbtools)").arg(QString::fromLatin1(name)));
    }
}

// Published test vectors of the masks (date 2024-06-11 09:30:15, engine
// build 8618), checked against both the writer's and the tests' own code.
void tst_Jet4Writer::headerMasks_data()
{
    // Each row pairs a password with the first eight bytes of its masked field, the expected SID
    // key, and one SID before and after masking.
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("fieldStart");
    QTest::addColumn<quint32>("sidKey");
    QTest::addColumn<QByteArray>("plainSid");
    QTest::addColumn<QByteArray>("maskedSid");

    // The first four rows share a password, so they share the field and the key and differ only in
    // the SID.
    const QByteArray withPassword = QByteArray::fromHex("CFB16200EDB16400");
    QTest::newRow("Admin") << QStringLiteral("Abcdefghij123") << withPassword << 0xA4F43955u
                           << QByteArray::fromHex("0301") << QByteArray::fromHex("B9F9");
    QTest::newRow("engine") << QStringLiteral("Abcdefghij123") << withPassword << 0xA4F43955u
                            << QByteArray::fromHex("0203") << QByteArray::fromHex("B8FB");
    QTest::newRow("Users") << QStringLiteral("Abcdefghij123") << withPassword << 0xA4F43955u
                           << QByteArray::fromHex("0201") << QByteArray::fromHex("B8F9");
    QTest::newRow("Creator") << QStringLiteral("Abcdefghij123") << withPassword << 0xA4F43955u
                             << QByteArray::fromHex("0204") << QByteArray::fromHex("B8FC");
    // Without a password the field start is the bare mask, 8E B1 00 00 twice, and the key changes
    // because no password bytes are folded in.
    QTest::newRow("no password") << QString() << QByteArray::fromHex("8EB100008EB10000") << 0xA4F6C52Cu
                                 << QByteArray::fromHex("0301") << QByteArray::fromHex("78A1");
}

void tst_Jet4Writer::headerMasks()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, fieldStart);
    QFETCH(quint32, sidKey);
    QFETCH(QByteArray, plainSid);
    QFETCH(QByteArray, maskedSid);

    // The local rc4 and jet::jet4::rc4Xor must both produce the same reference keystream from 16
    // zero bytes under the fixed header key.
    const std::array<quint8, 4> headerKey = {0xC7, 0xDA, 0x39, 0x6B};
    const QByteArray keystream = QByteArray::fromHex("B56F03626108C255EBA96772433F009C");
    QCOMPARE(rc4(headerKey, QByteArray(16, '\0')), keystream);
    QCOMPARE(jet::jet4::rc4Xor(headerKey, QByteArray(16, '\0')), keystream);

    // 09:30:15 is 34215 of 86400 seconds, so the fraction after the whole days is .396006944.
    const double date = jet::jet4::oleDate(QDateTime(QDate(2024, 6, 11), QTime(9, 30, 15)));
    QVERIFY(qAbs(date - 45454.396006944444) < 1e-9);
    const QByteArray field = jet::jet4::maskedPasswordField(password, date);
    QCOMPARE(field.size(), 40);
    QCOMPARE(field.left(8), fieldStart);
    // The last two password units are zero for any password of up to 18 units, so the final four
    // bytes are the plain mask.
    QCOMPARE(field.right(4), QByteArray::fromHex("8EB10000"));

    // A zero page holding only the field, the date and the values at 0x6A and 0x6E is enough for
    // both key derivations. Those two values lie in the 40 bytes after the field, so they feed the
    // SID key. The date is copied in host byte order.
    QByteArray header(4096, '\0');
    header.replace(0x42, 40, field);
    header.replace(0x6A, 4, QByteArray::fromHex("AA210000"));
    header.replace(0x6E, 4, QByteArray::fromHex("09040000"));
    header.replace(0x72, 8, QByteArray(reinterpret_cast<const char *>(&date), sizeof date));
    QCOMPARE(passwordOf(header), password);
    QCOMPARE(sidKeyOf(header), keyBytes(sidKey));
    // The writer's key derivation must agree with sidKeyOf, and masking the plain SID with it must
    // give the expected bytes.
    const jet::jet4::Rc4Key writerKey = jet::jet4::sidKey(header);
    QCOMPARE(writerKey, keyBytes(sidKey));
    QCOMPARE(jet::jet4::rc4Xor(writerKey, plainSid), maskedSid);
}

void tst_Jet4Writer::roundTrip_data()
{
    QTest::addColumn<QList<TableDefinition>>("tables");

    // Memo sizes around every storage boundary: inline up to 64 bytes, one
    // long-value row up to 4076 bytes, chains of 4072-byte pieces beyond.
    QList<QPair<QVariant, QVariant>> memos;
    // At two bytes per character, 32 and 2038 characters come to exactly 64 and 4076 bytes, and
    // the next length crosses each limit. Length 0 gives an empty memo, and each answer is a third
    // as long with another seed.
    for (const int length : {0, 1, 32, 33, 500, 2038, 2039, 4072, 4073, 12'000, 60'000})
        memos.append({longText(length, length), longText(length / 3, length + 1)});
    // The final row puts a NULL Memo value next to a non-empty one.
    memos.append({QVariant(), QStringLiteral("a NULL question")});
    QTest::newRow("memo sizes") << QList<TableDefinition>{questionTable(QStringLiteral("FlashA"), memos)};

    QList<QPair<QVariant, QVariant>> many;
    // Question lengths 40 + (i * 37) % 3000 spread over 40 to 3039 characters and answers over 0
    // to 79, so 300 rows mix short and long values.
    for (int i = 0; i < 300; ++i)
        many.append({longText(40 + (i * 37) % 3000, i), longText(i % 80, i)});
    QTest::newRow("many long values") << QList<TableDefinition>{questionTable(QStringLiteral("Many"), many)};

    // More than 512 pages: the global map outgrows its minimum size and the
    // later usage maps no longer start at page 0 or need bitmap pages.
    QList<QPair<QVariant, QVariant>> big;
    // At two bytes per character, 45 memos of about 30000 characters need about 2.7 million bytes,
    // more than 512 pages of 4096 bytes. The small table before and the one after cover the usage
    // maps on both sides.
    for (int i = 0; i < 45; ++i)
        big.append({longText(30'000 + i, i), longText(100, i)});
    QTest::newRow("over 512 pages") << QList<TableDefinition>{questionTable(QStringLiteral("Small"), {{QStringLiteral("q"), QStringLiteral("a")}}),
                                                               questionTable(QStringLiteral("Big"), big),
                                                               questionTable(QStringLiteral("After"), many)};

    TableDefinition unicode;
    unicode.name = QStringLiteral("Unicode");
    unicode.columns = {{QStringLiteral("ID"), ColumnType::LongInteger},
                       {QStringLiteral("Short"), ColumnType::Text, 60},
                       {QStringLiteral("Long"), ColumnType::Memo},
                       {QStringLiteral("Größe ✓"), ColumnType::Text, 10}};
    // Row i repeats another sample 1 + 20i times, up to 261 times for i = 13. The fourth column is
    // cut to 10 UTF-16 units to fit its Text length of 10.
    for (int i = 0; i < 14; ++i) {
        unicode.rows.append({i, unicodeSample(i), unicodeSample(i + 3).repeated(1 + i * 20),
                             unicodeSample(i).left(10)});
    }
    QTest::newRow("unicode") << QList<TableDefinition>{unicode};

    TableDefinition empty;
    empty.name = QStringLiteral("Nothing");
    empty.columns = {{QStringLiteral("ID"), ColumnType::LongInteger}, {QStringLiteral("Note"), ColumnType::Memo}};
    QTest::newRow("0 rows") << QList<TableDefinition>{empty};

    TableDefinition thousand;
    thousand.name = QStringLiteral("Thousand");
    thousand.columns = {{QStringLiteral("ID"), ColumnType::LongInteger},
                        {QStringLiteral("Name"), ColumnType::Text, 50},
                        {QStringLiteral("Note"), ColumnType::Memo}};
    for (int i = 1; i <= 1000; ++i) {
        // Every 7th, 11th and 13th row has a NULL in one column. IDs i * 7919 - 3000000 run from
        // -2992081 to 4919000, crossing zero while staying in a 32-bit int.
        thousand.rows.append({i % 7 == 0 ? QVariant() : QVariant(i * 7919 - 3'000'000),
                              i % 11 == 0 ? QVariant() : QVariant(QStringLiteral("Row %1 ÄÖÜ").arg(i)),
                              i % 13 == 0 ? QVariant() : QVariant(longText(i % 200, i))});
    }
    QTest::newRow("1000 rows") << QList<TableDefinition>{thousand};

    QList<TableDefinition> several;
    const QStringList names = {QStringLiteral("FlashA"), QStringLiteral("Flash_B"), QStringLiteral("Section C"),
                               QStringLiteral("d4")};
    for (int t = 0; t < names.size(); ++t) {
        QList<QPair<QVariant, QVariant>> rows;
        // For t = 0 every question is 20 characters long; larger t spreads lengths up to 9019.
        for (int i = 0; i < 40; ++i)
            rows.append({longText(20 + (i * t * 131) % 9000, i), unicodeSample(i + t)});
        several.append(questionTable(names.at(t), rows));
    }
    TableDefinition numbers;
    numbers.name = QStringLiteral("Numbers");
    numbers.columns = {{QStringLiteral("N"), ColumnType::LongInteger}, {QStringLiteral("M"), ColumnType::LongInteger}};
    // Zero, -1 and both 32-bit limits, with a NULL beside the minimum, in a table without a Memo
    // column.
    numbers.rows = {{0, 1}, {-1, 2147483647}, {int(-2147483647 - 1), QVariant()}};
    several.append(numbers);
    QTest::newRow("several tables") << several;
}

void tst_Jet4Writer::roundTrip()
{
    QFETCH(QList<TableDefinition>, tables);
    // The data tag names the file, so each row leaves its own database in m_dir.
    const QString path = m_dir.filePath(QStringLiteral("%1.mdb").arg(QString::fromLatin1(QTest::currentDataTag())));

    // Written without a password, so the readers below open it with an empty one.
    const jet::Status status = jet::writeJet4Database(path, tables, QString());
    QVERIFY2(status.hasValue(), qPrintable(status.errorMessage()));
    // The writer must produce whole 4096-byte pages only.
    QCOMPARE(QFileInfo(path).size() % 4096, 0);

    QCOMPARE(run(QStringLiteral("mdb-ver"), {path}).trimmed(), QByteArray("JET4"));
    QStringList expectedNames;
    for (const TableDefinition &table : tables)
        expectedNames.append(table.name);
    const QString listed = QString::fromUtf8(run(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), path}));
    // mdb-tables -1 prints one name per line, and the list must follow the input order.
    QCOMPARE(listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expectedNames);

    const QString schema = QString::fromUtf8(run(QStringLiteral("mdb-schema"), {path}));
    for (const TableDefinition &table : tables) {
        QVERIFY2(schema.contains(QStringLiteral("CREATE TABLE [%1]").arg(table.name)), qPrintable(table.name));
        for (const ColumnDefinition &column : table.columns) {
            // Each column must appear as its bracketed name, whitespace, then the type text. Both
            // parts are escaped because names like Größe ✓ and the type's parentheses are not
            // plain regex text.
            const QRegularExpression line(QStringLiteral("\\[%1\\]\\s+%2")
                                              .arg(QRegularExpression::escape(column.name),
                                                   QRegularExpression::escape(schemaType(column))));
            QVERIFY2(schema.contains(line), qPrintable(table.name + QLatin1Char('.') + column.name));
        }
    }

    for (const TableDefinition &table : tables) {
        const QString exported = QString::fromUtf8(run(QStringLiteral("mdb-export"), {path, table.name}));
        // The export must match expectedExport character for character, including quoting, NULLs
        // and the final newline.
        QCOMPARE(exported, expectedExport(table));
    }

    // Our own reader sees the same tables and values (NULL reads as empty).
    auto database = jet::Database::open(path, QString());
    QVERIFY2(database.hasValue(), qPrintable(database.errorMessage()));
    QCOMPARE(database->tableNames(), expectedNames);
    for (const TableDefinition &table : tables) {
        auto read = database->readTable(table.name);
        QVERIFY2(read.hasValue(), qPrintable(read.errorMessage()));
        QCOMPARE(read->columns.size(), table.columns.size());
        for (int c = 0; c < table.columns.size(); ++c)
            QCOMPARE(read->columns.at(c).name, table.columns.at(c).name);
        QCOMPARE(read->rows.size(), table.rows.size());
        // Values are compared as strings, with NULL as an empty string, so a number must read back
        // as its decimal text.
        for (int r = 0; r < table.rows.size(); ++r) {
            QStringList expected;
            bool outsideBmp = false;
            for (const QVariant &value : table.rows.at(r)) {
                expected.append(value.isNull() ? QString() : value.toString());
                outsideBmp = outsideBmp || std::any_of(expected.last().cbegin(), expected.last().cend(),
                                                       [](QChar c) { return c.isSurrogate(); });
            }
            // Only this row's comparison is marked as an expected failure when it holds a
            // character outside the BMP. Continue lets the remaining rows still be checked.
            if (outsideBmp)
                QEXPECT_FAIL("", "the reader decodes text as UCS-2 through libmdb: characters outside the BMP "
                                 "come back as \"??\"",
                             Continue);
            QCOMPARE(read->rows.at(r), expected);
        }
    }
}

void tst_Jet4Writer::password_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("none") << QString();
    QTest::newRow("13 characters") << QStringLiteral("Abcdefghij123");
    // The non-ASCII password checks that UTF-16 units beyond Latin-1 survive masking and reading.
    QTest::newRow("20 characters, not ASCII") << QStringLiteral("Pässwörd-Ωμέγα-中文12");
}

// A reproducible build sets SOURCE_DATE_EPOCH: the file is then dated that
// moment and made byte for byte the same each time; otherwise it is dated now.
void tst_Jet4Writer::datedFromSourceDateEpoch_data()
{
    QTest::addColumn<QByteArray>("sourceDateEpoch");
    QTest::addColumn<QDateTime>("expected"); // invalid: now
    // 1700000000 seconds and 0 must each be used as the creation moment. An unset or non-numeric
    // value falls back to the current time.
    QTest::newRow("SOURCE_DATE_EPOCH") << QByteArray("1700000000")
                                       << QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC);
    QTest::newRow("the start of 1970") << QByteArray("0") << QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("not set") << QByteArray() << QDateTime();
    QTest::newRow("not a number") << QByteArray("yesterday") << QDateTime();
}

void tst_Jet4Writer::datedFromSourceDateEpoch()
{
    QFETCH(QByteArray, sourceDateEpoch);
    QFETCH(QDateTime, expected);
    // The variable's prior state is restored by the scope guard, which also runs when a QVERIFY
    // returns early, so later tests see the environment unchanged.
    const bool wasSet = qEnvironmentVariableIsSet("SOURCE_DATE_EPOCH");
    const QByteArray kept = qgetenv("SOURCE_DATE_EPOCH");
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("SOURCE_DATE_EPOCH", kept);
        else
            qunsetenv("SOURCE_DATE_EPOCH");
    });
    // The not set row carries a null QByteArray, which unsets the variable; any non-null value is
    // set, numeric or not.
    if (sourceDateEpoch.isNull())
        qunsetenv("SOURCE_DATE_EPOCH");
    else
        qputenv("SOURCE_DATE_EPOCH", sourceDateEpoch);

    const TableDefinition table = questionTable(QStringLiteral("FlashA"), {{QStringLiteral("Q"), QStringLiteral("A")}});
    const QString first = m_dir.filePath(QStringLiteral("dated-1.mdb"));
    const QString second = m_dir.filePath(QStringLiteral("dated-2.mdb"));
    // before and after bracket both writes, so a clock-based date from either write must fall
    // between them.
    const double before = jet::jet4::oleDate(QDateTime::currentDateTime());
    jet::Status status = jet::writeJet4Database(first, {table}, QStringLiteral("secret"));
    QVERIFY2(status.hasValue(), qPrintable(status.errorMessage()));
    status = jet::writeJet4Database(second, {table}, QStringLiteral("secret"));
    QVERIFY2(status.hasValue(), qPrintable(status.errorMessage()));
    const double after = jet::jet4::oleDate(QDateTime::currentDateTime());

    const double date = creationDate(clearHeader(first));
    // The password is checked in every row, so the choice of date must not disturb the password
    // mask.
    QCOMPARE(passwordOf(clearHeader(first)), QStringLiteral("secret"));
    if (expected.isValid()) {
        QCOMPARE(date, jet::jet4::oleDate(expected));
        QFile one(first);
        QFile two(second);
        QVERIFY(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly));
        // With a fixed date, two writes of the same table and password must give byte-identical
        // files.
        QVERIFY(one.readAll() == two.readAll());
    } else {
        QVERIFY2(date >= before && date <= after, qPrintable(QStringLiteral("%1 is not between %2 and %3")
                                                                  .arg(date, 0, 'f', 9)
                                                                  .arg(before, 0, 'f', 9)
                                                                  .arg(after, 0, 'f', 9)));
    }
}

void tst_Jet4Writer::password()
{
    QFETCH(QString, password);
    // Every row writes the same file name, replacing the previous row's file.
    const QString path = m_dir.filePath(QStringLiteral("password.mdb"));
    const TableDefinition table = questionTable(QStringLiteral("FlashA"), {{QStringLiteral("Q"), QStringLiteral("A")}});
    const jet::Status status = jet::writeJet4Database(path, {table}, password);
    QVERIFY2(status.hasValue(), qPrintable(status.errorMessage()));

    const QByteArray header = clearHeader(path);
    QCOMPARE(header.size(), 4096);
    QCOMPARE(header.at(0x14), char(1));
    QCOMPARE(binary::get32(header, 0x3E), 0u); // no page encryption
    const double date = creationDate(header);
    // Loose bounds that any current day count satisfies.
    QVERIFY(date > 40'000 && date < 80'000);
    // The field holds the password masked with the creation date; without a
    // password that leaves the mask itself, not zeros.
    QCOMPARE(passwordOf(header), password);
    if (password.isEmpty()) {
        QCOMPARE(unmaskedPasswordField(header), QByteArray(40, '\0'));
        QVERIFY(header.mid(0x42, 40) != QByteArray(40, '\0'));
    }

    // Every security identifier is masked with the key folded from the
    // header, and unmasks to one the engine knows. (mdb-export cannot show
    // them: it cuts binary values at the first zero byte.)
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray contents = file.readAll();
    const std::array<quint8, 4> key = sidKeyOf(header);
    // Rows on data pages owned by page 2 must number 9, each with 17 columns of which 11 are
    // variable. Variable column 0 is compared as a name, and column 1 is unmasked as the owner.
    const QList<QByteArray> objects = rowsOwnedBy(contents, 2);
    QCOMPARE(objects.size(), 9);
    for (const QByteArray &row : objects) {
        const QByteArray name = variableColumn(row, 17, 11, 0);
        const QByteArray owner = rc4(key, variableColumn(row, 17, 11, 1));
        // Names are compared as UTF-16LE bytes: rows named FlashA or MSysDb expect one owner
        // value, every other row the other.
        const bool adminOwned = name == QByteArray("F\0l\0a\0s\0h\0A\0", 12)
                                || name == QByteArray("M\0S\0y\0s\0D\0b\0", 12);
        QCOMPARE(owner.toHex(), adminOwned ? QByteArray("0301") : QByteArray("0203"));
    }
    // Rows owned by page 3 have 4 columns with one variable column, the masked SID. Each must
    // unmask to one of three 2-byte values or to a 102-byte value starting with 0x01.
    const QList<QByteArray> aces = rowsOwnedBy(contents, 3);
    QCOMPARE(aces.size(), 26);
    for (const QByteArray &row : aces) {
        const QByteArray sid = rc4(key, variableColumn(row, 4, 1, 0));
        const bool known = sid == QByteArray("\x03\x01", 2) || sid == QByteArray("\x02\x01", 2)
                           || sid == QByteArray("\x02\x04", 2) || (sid.size() == 102 && sid.startsWith('\x01'));
        QVERIFY2(known, sid.toHex().constData());
    }

    // Our reader opens the file with its password and refuses a wrong one.
    auto database = jet::Database::open(path, password);
    QVERIFY2(database.hasValue(), qPrintable(database.errorMessage()));
    QCOMPARE(database->readTable(QStringLiteral("FlashA"))->rows.size(), 1);
    // Appending x always gives a different password, even when the right one is empty, and the
    // reader must refuse it with that message.
    auto wrong = jet::Database::open(path, password + QLatin1Char('x'));
    QVERIFY(!wrong.hasValue());
    QVERIFY(wrong.errorMessage().contains(QLatin1String("Not a valid password.")));
}

void tst_Jet4Writer::refusesBadInput_data()
{
    QTest::addColumn<QList<TableDefinition>>("tables");
    QTest::addColumn<QString>("password");

    const TableDefinition good = questionTable(QStringLiteral("FlashA"), {{QStringLiteral("Q"), QStringLiteral("A")}});
    // Copies the valid one-row table, applies one change and wraps the result in a list, so each
    // row differs from valid input in a single way.
    const auto with = [&](auto change) {
        TableDefinition table = good;
        change(table);
        return QList<TableDefinition>{table};
    };

    // The second name differs only in case, so the writer must refuse table names that match
    // regardless of case.
    QTest::newRow("duplicate table names") << QList<TableDefinition>{good, questionTable(QStringLiteral("flasha"), {})}
                                           << QString();
    QTest::newRow("empty table name") << with([](TableDefinition &t) { t.name.clear(); }) << QString();
    QTest::newRow("table name not ASCII") << with([](TableDefinition &t) { t.name = QStringLiteral("Fläsh"); })
                                          << QString();
    QTest::newRow("table name with a dash") << with([](TableDefinition &t) { t.name = QStringLiteral("A-B"); })
                                            << QString();
    QTest::newRow("system table name") << with([](TableDefinition &t) { t.name = QStringLiteral("MSysThing"); })
                                       << QString();
    QTest::newRow("table name too long") << with([](TableDefinition &t) { t.name = QString(65, QLatin1Char('a')); })
                                         << QString();
    QTest::newRow("no columns") << with([](TableDefinition &t) {
        t.columns.clear();
        t.rows.clear();
    }) << QString();
    QTest::newRow("empty column name") << with([](TableDefinition &t) { t.columns[1].name.clear(); }) << QString();
    // question clashes with Question only by case, as with the table names.
    QTest::newRow("duplicate column names") << with([](TableDefinition &t) { t.columns[2].name = QStringLiteral("question"); })
                                            << QString();
    QTest::newRow("column name with a dot") << with([](TableDefinition &t) { t.columns[1].name = QStringLiteral("a.b"); })
                                            << QString();
    // Each value row must carry exactly one value per column.
    QTest::newRow("too few values") << with([](TableDefinition &t) { t.rows[0].removeLast(); }) << QString();
    QTest::newRow("too many values") << with([](TableDefinition &t) { t.rows[0].append(1); }) << QString();
    QTest::newRow("text in a Long Integer") << with([](TableDefinition &t) { t.rows[0][0] = QStringLiteral("1"); })
                                            << QString();
    // 2^32 = 4294967296 does not fit in a 32-bit Long Integer.
    QTest::newRow("number too big") << with([](TableDefinition &t) { t.rows[0][0] = qlonglong(1) << 32; })
                                    << QString();
    QTest::newRow("double in a Long Integer") << with([](TableDefinition &t) { t.rows[0][0] = 1.5; }) << QString();
    QTest::newRow("number in a Memo") << with([](TableDefinition &t) { t.rows[0][1] = 5; }) << QString();
    QTest::newRow("text too long") << with([](TableDefinition &t) {
        t.columns[1] = {QStringLiteral("Question"), ColumnType::Text, 5};
        t.rows[0][1] = QStringLiteral("123456");
    }) << QString();
    QTest::newRow("Text length 0") << with([](TableDefinition &t) {
        t.columns[1] = {QStringLiteral("Question"), ColumnType::Text, 0};
    }) << QString();
    // Rows are cleared first, so only the column count, 256 in all, is wrong.
    QTest::newRow("too many columns") << with([](TableDefinition &t) {
        t.rows.clear();
        for (int i = t.columns.size(); i < 256; ++i)
            t.columns.append({QStringLiteral("C%1").arg(i), ColumnType::LongInteger});
    }) << QString();
    // Ten Text(255) columns, each filled with 255 copies of 中, make a single row the writer must
    // refuse as too long.
    QTest::newRow("row too long") << with([](TableDefinition &t) {
        t.columns.clear();
        t.rows = {{}};
        for (int i = 0; i < 10; ++i) {
            t.columns.append({QStringLiteral("T%1").arg(i), ColumnType::Text, 255});
            t.rows[0].append(QStringLiteral("中").repeated(255));
        }
    }) << QString();
    QList<TableDefinition> tooMany;
    // 150 tables whose names are over 20 characters each must be refused as a whole.
    for (int i = 0; i < 150; ++i)
        tooMany.append(questionTable(QStringLiteral("Table with a long name %1").arg(i), {}));
    QTest::newRow("too many tables") << tooMany << QString();
    // 21 characters is one more than the 20 UTF-16 units the password field holds.
    QTest::newRow("password too long") << QList<TableDefinition>{good} << QString(21, QLatin1Char('p'));
}

void tst_Jet4Writer::refusesBadInput()
{
    QFETCH(QList<TableDefinition>, tables);
    QFETCH(QString, password);
    // The target file already has known content, so a refused write must leave an existing file
    // untouched, not truncate or replace it.
    const QString path = m_dir.filePath(QStringLiteral("refused.mdb"));
    {
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
    }

    const jet::Status status = jet::writeJet4Database(path, tables, password);
    QVERIFY(!status.hasValue());
    QVERIFY(!status.errorMessage().isEmpty());
    // Logged so the wording of each refusal shows in the test output.
    qDebug() << status.errorMessage();

    QFile existing(path);
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("keep me"));
}

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(tst_Jet4Writer)
#include "tst_jet4writer.moc"
