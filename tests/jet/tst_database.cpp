/*
 * Checks the Jet database reader end to end: opening from a path or from bytes, password checks,
 * case-insensitive name matching, reading tables back, and clean failure on damaged, encrypted or
 * truncated files. Most fixtures are written fresh into a temporary directory with
 * writeJet4Database and built from textTable, so each holds rows whose expected text is known.
 * Real Access samples are optional and come from the shared directory named by
 * PARLENTA_SHARED_DIR. Several tests change a copy of a good file's bytes, through
 * maskHeaderRegion, put32 and cryptPages, and then check what Database::fromBytes makes of them.
 */
#include "jet/database.h"
#include "jet/header.h"
#include "jet/jet4writer.h"
#include "binary/writer.h"

#include "missing.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace jet;

namespace {

// Returns an empty string both when PARLENTA_SHARED_DIR is unset and when the named file is
// absent, so callers only need to test isEmpty() before reporting the sample as missing.
QString samplePath(const QString &name)
{
    const QByteArray shared = qgetenv("PARLENTA_SHARED_DIR");
    if (shared.isEmpty())
        return QString();
    // Only the fixed jet-samples subfolder is searched, e.g. V1997_test.mdb resolves to
    // $PARLENTA_SHARED_DIR/jet-samples/V1997_test.mdb.
    const QString path = QString::fromLocal8Bit(shared) + QStringLiteral("/jet-samples/") + name;
    return QFile::exists(path) ? path : QString();
}

// What a test that found no sample NAME reports.
QString missingSample(const QString &name)
{
    return QStringLiteral("the Jet sample file %1/jet-samples/%2").arg(qEnvironmentVariable("PARLENTA_SHARED_DIR"), name);
}

// An unreadable file yields an empty array rather than an error, so tests follow this with QVERIFY
// on the size or on a later parse.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stores a Jet 3 password in a copy of a Jet 3 file's first page.
QByteArray withJet3Password(QByteArray file, const QByteArray &password)
{
    QByteArray page = file.left(2048);
    // The two maskHeaderRegion calls bracket the write, and the test relies on the second call
    // undoing the first, so the field is put in place unmasked and the region ends up masked
    // again.
    maskHeaderRegion(page, Format::Jet3);
    // Truncating to 20 bytes and padding with NULs fixes the field width: "Abc-123" becomes 7
    // bytes plus 13 zeros, while a 20-character password fills the field with no terminator.
    QByteArray field = password.leftJustified(20, '\0', true);
    page.replace(0x42, 20, field);
    maskHeaderRegion(page, Format::Jet3);
    file.replace(0, 2048, page);
    return file;
}

// A copy of a file as Access's "Encrypt database" leaves it: the database
// key in the header, and every page after the first encrypted with it.
QByteArray encrypted(QByteArray file, Format format, quint32 key)
{
    // Page size follows the format, 2048 bytes for Jet 3 and 4096 otherwise, and it sets both the
    // header slice and the unit that cryptPages works in.
    const qsizetype pageSize = format == Format::Jet3 ? 2048 : 4096;
    QByteArray page = file.left(pageSize);
    maskHeaderRegion(page, format);
    // The key goes at header offset 0x3E, between the same mask and unmask pair as the Jet 3
    // password.
    binary::put32(page, 0x3E, key);
    maskHeaderRegion(page, format);
    file.replace(0, pageSize, page);
    cryptPages(file, pageSize, key);
    return file;
}

// Builds a three-column table: a LongInteger ID counted from 1, a Text column limited to 100
// characters, and a Memo holding the full value.
TableDefinition textTable(const QString &name, const QList<QString> &values)
{
    TableDefinition table;
    table.name = name;
    table.columns = {{QStringLiteral("ID"), ColumnType::LongInteger},
                     {QStringLiteral("Short"), ColumnType::Text, 100},
                     {QStringLiteral("Long"), ColumnType::Memo}};
    int id = 0;
    for (const QString &value : values)
        table.rows.append({++id, value.left(100), value});
    return table;
}

} // namespace

class tst_Database : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void password_data();
    void password();
    void passwordBeyondAscii_data();
    void passwordBeyondAscii();
    void sameName_data();
    void sameName();
    void roundTrip_data();
    void roundTrip();
    void nullsAndTables();
    void realFiles();
    void mustFailCleanly_data();
    void mustFailCleanly();
    void encryptedPages_data();
    void encryptedPages();
    void cutShort_data();
    void cutShort();

private:
    QTemporaryDir m_dir;
    QString m_withPassword;
    QString m_withoutPassword;
};

// Writes two one-table Jet 4 files that differ only in their password, one set and one empty, so
// data rows can point at either one.
void tst_Database::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_withPassword = m_dir.filePath(QStringLiteral("with.mdb"));
    m_withoutPassword = m_dir.filePath(QStringLiteral("without.mdb"));
    const QList<TableDefinition> tables = {textTable(QStringLiteral("Words"), {QStringLiteral("one")})};
    QVERIFY(writeJet4Database(m_withPassword, tables, QStringLiteral("Lumacore-1.8!")));
    QVERIFY(writeJet4Database(m_withoutPassword, tables, QString()));
}

void tst_Database::password_data()
{
    QTest::addColumn<QString>("source"); // a file, or "jet3:<password>" for a patched Jet 3 sample
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("opens");

    // Exact spelling and case, a prefix and an empty entry are all refused for a file written with
    // a password, and a file without one opens only with an empty entry.
    QTest::newRow("jet4 right") << m_withPassword << "Lumacore-1.8!" << true;
    QTest::newRow("jet4 wrong case") << m_withPassword << "lumacore-1.8!" << false;
    QTest::newRow("jet4 prefix") << m_withPassword << "Lumacore-1.8" << false;
    QTest::newRow("jet4 empty") << m_withPassword << "" << false;
    QTest::newRow("jet4 none, empty") << m_withoutPassword << "" << true;
    QTest::newRow("jet4 none, given") << m_withoutPassword << "x" << false;
    QTest::newRow("jet4 Access right") << "sample:V2003_with-password.mdb" << "password" << true;
    QTest::newRow("jet4 Access wrong") << "sample:V2003_with-password.mdb" << "Password" << false;
    QTest::newRow("jet4 Access empty") << "sample:V2003_with-password.mdb" << "" << false;
    QTest::newRow("jet4 Access none") << "sample:DateTestDatabase.mdb" << "" << true;
    QTest::newRow("jet3 none") << "sample:V1997_test.mdb" << "" << true;
    QTest::newRow("jet3 none, given") << "sample:V1997_test.mdb" << "x" << false;
    QTest::newRow("jet3 right") << "jet3:Abc-123" << "Abc-123" << true;
    QTest::newRow("jet3 wrong") << "jet3:Abc-123" << "abc-123" << false;
    QTest::newRow("jet3 empty") << "jet3:Abc-123" << "" << false;
    // Twenty characters exactly fill the Jet 3 field that withJet3Password writes, which checks
    // the boundary where no padding byte is left.
    QTest::newRow("jet3 20 characters") << "jet3:ABCDEFGHIJKLMNOPQRST" << "ABCDEFGHIJKLMNOPQRST" << true;
}

void tst_Database::password()
{
    QFETCH(QString, source);
    QFETCH(QString, password);
    QFETCH(bool, opens);

    QByteArray bytes;
    // "sample:<name>" reads that shared sample as it stands, while "jet3:<password>" always reads
    // V1997_test.mdb and then stores the text after the prefix as its password.
    if (source.startsWith(u"sample:") || source.startsWith(u"jet3:")) {
        const QString sample = samplePath(source.startsWith(u"jet3:") ? QStringLiteral("V1997_test.mdb")
                                                                       : source.mid(7));
        if (sample.isEmpty())
            PARLENTA_MISSING(missingSample(source.startsWith(u"jet3:") ? QStringLiteral("V1997_test.mdb") : source.mid(7)));
        bytes = readAll(sample);
        if (source.startsWith(u"jet3:"))
            bytes = withJet3Password(bytes, source.mid(5).toLatin1());
    } else {
        bytes = readAll(source);
    }
    QVERIFY(!bytes.isEmpty());

    // The source string is passed as the name used in messages, and a refused password must
    // produce exactly "Not a valid password.", with no name prefix.
    Result<Database> database = Database::fromBytes(bytes, password, source);
    QCOMPARE(database.hasValue(), opens);
    // A successful open must also list at least one table, so a file that opens but reads as empty
    // still fails the row.
    if (opens)
        QVERIFY(!database->tableNames().isEmpty());
    else
        QCOMPARE(database.errorMessage(), QStringLiteral("Not a valid password."));
}

void tst_Database::passwordBeyondAscii_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("opens");

    // Stored as UTF-16, the clef as a surrogate pair.
    QTest::newRow("same") << QStringLiteral("Pässwörd \U0001D11E") << true;
    // The stored password keeps case beyond ASCII and all of its UTF-16 units, so an upper-cased
    // umlaut, a dropped surrogate pair or plain letters in place of accents are all refused.
    QTest::newRow("other case") << QStringLiteral("PÄSSWÖRD \U0001D11E") << false;
    QTest::newRow("without the clef") << QStringLiteral("Pässwörd ") << false;
    QTest::newRow("plain letters") << QStringLiteral("Passwort \U0001D11E") << false;
}

void tst_Database::passwordBeyondAscii()
{
    QFETCH(QString, password);
    QFETCH(bool, opens);
    const QString path = m_dir.filePath(QStringLiteral("accents.mdb"));
    // Rewritten for each row at the same path, so every row opens a freshly written file.
    QVERIFY(writeJet4Database(path, {textTable(QStringLiteral("Words"), {QStringLiteral("one")})},
                              QStringLiteral("Pässwörd \U0001D11E")));
    Result<Database> database = Database::open(path, password);
    QCOMPARE(database.hasValue(), opens);
    if (!opens)
        QCOMPARE(database.errorMessage(), QStringLiteral("Not a valid password."));
}

void tst_Database::sameName_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    QTest::newRow("equal") << "FlashA" << "FlashA" << true;
    QTest::newRow("ASCII case") << "FlashA" << "fLASHa" << true;
    QTest::newRow("prefix") << "Flash" << "FlashA" << false;
    QTest::newRow("accented case") << "Ärger Über" << "ärger über" << true;
    QTest::newRow("accent differs") << "Arger" << "Ärger" << false;
    QTest::newRow("Greek case") << "ΑΒΓ" << "αβγ" << true;
    QTest::newRow("Cyrillic differs") << "Вопросы" << "Ответы" << false;
    QTest::newRow("empty") << "" << "" << true;
}

void tst_Database::sameName()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    // Both argument orders are compared, so the match must come out the same whichever name comes
    // first.
    QCOMPARE(jet::sameName(a, b), same);
    QCOMPARE(jet::sameName(b, a), same);
}

void tst_Database::roundTrip_data()
{
    QTest::addColumn<QList<QString>>("values");

    // Zero rows checks that an empty table still round-trips with its three columns.
    QTest::newRow("no rows") << QList<QString>{};
    QTest::newRow("one row") << QList<QString>{QStringLiteral("only")};
    QTest::newRow("non-ASCII") << QList<QString>{QStringLiteral("Grüße, Ångström"), QStringLiteral("日本語のテキスト"),
                                                 QStringLiteral("Ελληνικά, русский, עברית"),
                                                 QStringLiteral("Tab\tand\nline\r\nbreaks, \"quotes\"")};
    // Mixes a 100000-character memo, non-Latin text, values of 64 and 65 characters and an empty
    // string, so memo storage is tested at several sizes.
    QTest::newRow("long memo") << QList<QString>{QString(100000, u'x'), QString(5000, QChar(0x416)),
                                                 QString(64, u'y'), QString(65, u'z'), QString()};
    QList<QString> many;
    for (int i = 0; i < 1000; ++i)
        many.append(QStringLiteral("Value %1 %2").arg(i).arg(QString(i % 97, u'#')));
    QTest::newRow("1000 rows") << many;
}

void tst_Database::roundTrip()
{
    QFETCH(QList<QString>, values);

    const QString path = m_dir.filePath(QStringLiteral("roundtrip.mdb"));
    const Status written = writeJet4Database(path, {textTable(QStringLiteral("Values"), values)}, QString());
    QVERIFY2(written, qPrintable(written.errorMessage()));
    Result<Database> database = Database::open(path, QString());
    QVERIFY2(database, qPrintable(database.errorMessage()));
    QCOMPARE(database->format(), Format::Jet4);
    QCOMPARE(database->tableNames(), QStringList{QStringLiteral("Values")});
    // The lowercase lookup finds the table written as "Values", which relies on the same
    // case-insensitive matching that sameName tests.
    Result<Table> table = database->readTable(QStringLiteral("values"));
    QVERIFY2(table, qPrintable(table.errorMessage()));
    QCOMPARE(table->columns.size(), 3);
    QCOMPARE(table->columns[0].kind, ColumnKind::LongInteger);
    QCOMPARE(table->columns[1].kind, ColumnKind::Text);
    QCOMPARE(table->columns[2].kind, ColumnKind::Memo);
    QCOMPARE(table->rows.size(), values.size());
    for (qsizetype r = 0; r < values.size(); ++r) {
        // Cells come back as text, so the LongInteger ID is compared with its decimal form, 1 to
        // values.size().
        QCOMPARE(table->rows[r][0], QString::number(r + 1));
        QCOMPARE(table->rows[r][1], values[r].left(100));
        QCOMPARE(table->rows[r][2], values[r]);
    }
}

void tst_Database::nullsAndTables()
{
    TableDefinition table = textTable(QStringLiteral("Gaps"), {});
    // A row of three null QVariants checks that nulls in every column read back as empty strings.
    table.rows.append({QVariant(), QVariant(), QVariant()});
    table.rows.append({7, QString(), QStringLiteral("x")});
    const QString path = m_dir.filePath(QStringLiteral("gaps.mdb"));
    QVERIFY(writeJet4Database(path, {table, textTable(QStringLiteral("Second"), {QStringLiteral("a")})}, QString()));

    Result<Database> database = Database::open(path, QString());
    QVERIFY(database);
    QCOMPARE(database->tableNames(), (QStringList{QStringLiteral("Gaps"), QStringLiteral("Second")}));
    Result<Table> gaps = database->readTable(QStringLiteral("Gaps"));
    QVERIFY(gaps);
    // The table names keep the order in which the tables were written, and the 7 next to an empty
    // Text cell reads back as "7".
    QCOMPARE(gaps->rows, (QList<QStringList>{{QString(), QString(), QString()}, {"7", QString(), "x"}}));

    // A system table name is refused by readTable, and the error must name it.
    Result<Table> missing = database->readTable(QStringLiteral("MSysObjects"));
    QVERIFY(!missing); // system tables are not user tables
    QVERIFY(missing.errorMessage().contains(QStringLiteral("MSysObjects")));
}

void tst_Database::realFiles()
{
    const QString jet3 = samplePath(QStringLiteral("V1997_test.mdb"));
    if (jet3.isEmpty())
        PARLENTA_MISSING(missingSample(QStringLiteral("V1997_test.mdb")));
    Result<Database> database = Database::open(jet3, QString());
    QVERIFY2(database, qPrintable(database.errorMessage()));
    QCOMPARE(database->format(), Format::Jet3);
    QCOMPARE(database->tableNames(), (QStringList{"Table1", "Table2", "Table3", "Table4"}));
    Result<Table> table = database->readTable(QStringLiteral("Table1"));
    QVERIFY(table);
    QCOMPARE(table->rows.size(), 2);
    // Only the first five cells of the second row are compared, and columns 6 and 8 are checked by
    // type alone.
    QCOMPARE(table->rows[1].mid(0, 5), (QStringList{"abcdefg", "hijklmnop", "2", "222", "333333333"}));
    QCOMPARE(table->columns[6].kind, ColumnKind::DateTime);
    QCOMPARE(table->columns[8].kind, ColumnKind::Boolean);

    const QString jet4 = samplePath(QStringLiteral("V2003_with-password.mdb"));
    // The password sample must open with "password" and show its first row as ID 1, text "One".
    Result<Database> protectedDb = Database::open(jet4, QStringLiteral("password"));
    QVERIFY2(protectedDb, qPrintable(protectedDb.errorMessage()));
    Result<Table> table1 = protectedDb->readTable(QStringLiteral("Table1"));
    QVERIFY(table1);
    QCOMPARE(table1->rows.value(0), (QStringList{"1", "One"}));
}

void tst_Database::mustFailCleanly_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QByteArray good = readAll(m_withoutPassword);
    // The rows below cut this file at offsets up to the third 4096-byte page, so it must hold at
    // least three pages.
    QVERIFY(good.size() >= 3 * 4096);

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("ID,Question,Answer\n1,a,b\n");
    QByteArray noise(16384, Qt::Uninitialized);
    // The fixed seed 7 gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator generator(7);
    for (char &c : noise)
        c = char(generator.bounded(256));
    QTest::newRow("noise") << noise;
    QTest::newRow("first page only") << good.left(4096);
    QTest::newRow("cut inside a page") << good.left(good.size() - 100);
    QTest::newRow("header only, 20 bytes") << good.left(20);
    QByteArray ace = good;
    // Fifteen bytes from offset 4 are replaced with the ACE signature text, so the file claims a
    // format the reader does not take.
    ace.replace(4, 15, "Standard ACE DB");
    QTest::newRow("accdb") << ace;
    QByteArray version = good;
    // Byte 0x14 is set to 5 to give a version value the reader does not know.
    version[0x14] = 5;
    QTest::newRow("unknown version") << version;
    QByteArray noCatalog = good;
    // Setting the first byte of page 2 to 1 changes the page type of the page that withoutUsageMap
    // treats as the catalog.
    noCatalog[2 * 4096] = 1;
    QTest::newRow("catalog page of wrong type") << noCatalog;
    QByteArray encrypted = good.left(4096);
    maskHeaderRegion(encrypted, Format::Jet4);
    // A key is written into the header but the pages stay plain, so the reader decrypts text that
    // was never encrypted.
    encrypted[0x3E] = 0x11;
    maskHeaderRegion(encrypted, Format::Jet4);
    encrypted += good.mid(4096);
    QTest::newRow("encrypted pages") << encrypted;
    // Keeps pages 0 to 2 and drops every page after them.
    QByteArray catalogOnly = good.left(3 * 4096);
    QTest::newRow("tables cut off") << catalogOnly;

    // A table definition's pointer to its page usage map (bytes 55-58 of a
    // Jet 4 definition page) that leads nowhere; libmdb once followed it
    // into a null map.
    const auto withoutUsageMap = [&good](bool catalog) {
        QByteArray bytes = good;
        // Pages before 2 are skipped, and only pages whose first byte is 0x02 are changed: page 2
        // alone when catalog is true, every other such page when it is false.
        for (qsizetype page = 2; page < bytes.size() / 4096; ++page) {
            if (bytes[page * 4096] == 0x02 && (page == 2) == catalog)
                bytes.replace(page * 4096 + 55, 4, QByteArray(4, char(0xFF)));
        }
        return bytes;
    };
    QTest::newRow("table usage map missing") << withoutUsageMap(false);
    QTest::newRow("catalog usage map missing") << withoutUsageMap(true);
}

void tst_Database::mustFailCleanly()
{
    QFETCH(QByteArray, bytes);
    Result<Database> database = Database::fromBytes(bytes, QString(), QStringLiteral("broken.mdb"));
    // Each failure, at open or at read, must carry the "broken.mdb: " prefix, which shows the name
    // given to fromBytes reaches the message.
    if (database) {
        // A file may open and then fail when its table is read.
        Result<Table> table = database->readTable(QStringLiteral("Words"));
        QVERIFY(!table);
        QVERIFY(table.errorMessage().startsWith(QStringLiteral("broken.mdb: ")));
    } else {
        QVERIFY(database.errorMessage().startsWith(QStringLiteral("broken.mdb: ")));
    }
}

void tst_Database::encryptedPages_data()
{
    QTest::addColumn<QString>("source"); // a file, or "sample:<name>"
    QTest::addColumn<QString>("password");
    QTest::addColumn<quint32>("key");

    QTest::newRow("jet4") << m_withoutPassword << "" << 0x11u;
    QTest::newRow("jet4 with password") << m_withPassword << "Lumacore-1.8!" << 0xA1B2C3D4u;
    QTest::newRow("jet4 Access") << "sample:V2003_with-password.mdb" << "password" << 0x5E7A0001u;
    QTest::newRow("jet4 Access memos") << "sample:DateTestDatabase.mdb" << "" << 0xFFFFFFFFu;
    QTest::newRow("jet3 Access") << "sample:V1997_test.mdb" << "" << 0x12345678u;
}

// A file whose pages are encrypted with its database key reads as the same
// file without encryption.
void tst_Database::encryptedPages()
{
    QFETCH(QString, source);
    QFETCH(QString, password);
    QFETCH(quint32, key);

    if (source.startsWith(u"sample:")) {
        const QString name = source.mid(7);
        source = samplePath(name);
        if (source.isEmpty())
            PARLENTA_MISSING(missingSample(name));
    }
    const QByteArray plainBytes = readAll(source);
    Result<Database> plain = Database::fromBytes(plainBytes, password, QStringLiteral("plain.mdb"));
    QVERIFY2(plain, qPrintable(plain.errorMessage()));
    const QByteArray encryptedBytes = encrypted(plainBytes, plain->format(), key);
    // Bytes 8192 to 12287 must differ, which proves cryptPages changed the copy; for Jet 3 this
    // range is two 2048-byte pages.
    QVERIFY(encryptedBytes.mid(2 * 4096, 4096) != plainBytes.mid(2 * 4096, 4096));

    Result<Database> database = Database::fromBytes(encryptedBytes, password, QStringLiteral("encrypted.mdb"));
    QVERIFY2(database, qPrintable(database.errorMessage()));
    QCOMPARE(database->tableNames(), plain->tableNames());
    QVERIFY(!database->tableNames().isEmpty());
    for (const QString &name : database->tableNames()) {
        Result<Table> table = database->readTable(name);
        QVERIFY2(table, qPrintable(table.errorMessage()));
        // Every table must read back with the same rows as the plain file, so decryption is
        // checked on data pages as well as the catalog.
        QCOMPARE(table->rows, plain->readTable(name)->rows);
    }
    // The password is still checked.
    QCOMPARE(Database::fromBytes(encryptedBytes, password + u'x', QStringLiteral("encrypted.mdb")).errorMessage(),
             QStringLiteral("Not a valid password."));
}

void tst_Database::cutShort_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<qsizetype>("pages"); // pages kept

    // A bank of several tables, with long values on pages of their own.
    const QString bank = m_dir.filePath(QStringLiteral("several.mdb"));
    QList<TableDefinition> tables;
    // Three tables of 40 rows each, where row 7 repeats its sentence 400 times instead of 8, so
    // its memo grows much longer than the others.
    for (int t = 0; t < 3; ++t) {
        QList<QString> values;
        for (int i = 0; i < 40; ++i)
            values.append(QStringLiteral("Question %1 of table %2. ").arg(i).arg(t).repeated(i == 7 ? 400 : 8));
        tables.append(textTable(QStringLiteral("Table%1").arg(t), values));
    }
    QVERIFY(writeJet4Database(bank, tables, QString()));
    // The page count is the file size divided by 4096, and rows keep from 3 pages up to one page
    // fewer than the whole file; e.g. 30 pages gives rows for 3 to 29.
    const qsizetype pageCount = QFileInfo(bank).size() / 4096;
    for (qsizetype pages = 3; pages < pageCount; ++pages)
        QTest::addRow("%s, %lld of %lld pages", "several.mdb", qlonglong(pages), qlonglong(pageCount))
            << bank << pages;
    const QString jet3 = samplePath(QStringLiteral("V1997_test.mdb"));
    if (!jet3.isEmpty()) {
        const qsizetype jet3Pages = QFileInfo(jet3).size() / 2048;
        // Only four cuts of the Jet 3 sample are tried: 3 pages, 10 pages, half the file and all
        // but the last page.
        for (const qsizetype pages : {qsizetype(3), qsizetype(10), jet3Pages / 2, jet3Pages - 1})
            QTest::addRow("V1997_test.mdb, %lld of %lld pages", qlonglong(pages), qlonglong(jet3Pages))
                << jet3 << pages;
    }
}

// A file cut short at a page boundary, wherever it is, says so: when it is
// opened, or at the latest when a table that lost pages is read.
void tst_Database::cutShort()
{
    QFETCH(QString, file);
    QFETCH(qsizetype, pages);

    const QByteArray whole = readAll(file);
    // A file whose size is not a multiple of 4096, or whose byte 0x14 is zero, is cut in 2048-byte
    // pages; any other file is cut in 4096-byte pages.
    const qsizetype pageSize = whole.size() % 4096 == 0 && whole[0x14] != 0 ? 4096 : 2048;
    const QString truncated = QStringLiteral("cut.mdb: the file is truncated or damaged.");
    Result<Database> database = Database::fromBytes(whole.left(pages * pageSize), QString(), QStringLiteral("cut.mdb"));
    if (!database) {
        QCOMPARE(database.errorMessage(), truncated);
        return;
    }
    // Keeps the last failure seen; if no table fails, failure stays empty and the comparison below
    // fails, so a cut file that opens must lose at least one table.
    QString failure;
    for (const QString &name : database->tableNames()) {
        Result<Table> table = database->readTable(name);
        if (!table)
            failure = table.errorMessage();
    }
    QCOMPARE(failure, truncated);
}

QTEST_GUILESS_MAIN(tst_Database)
#include "tst_database.moc"
