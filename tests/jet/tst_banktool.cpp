/*
 * Tests the bank command library in process and the built program against it. Before each test,
 * init gives a fresh temporary directory holding a password file, a settings file and four
 * tab-separated sections; most tests build a bank from these and then call build, check or dump
 * through run. run resolves "@name" arguments into that directory, captures standard output and
 * errors, and fails the call if the password shows up. The tests cover failure codes and messages,
 * CSV sources, banks cut short, byte-for-byte agreement with mdb-export on binary values, and the
 * program answering exactly as the library does.
 */
#include "bankcommands.h"

#include "jet/database.h"
#include "jet/header.h"
#include "jet/jet4writer.h"
#include "binary/writer.h"

#include "missing.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray Header = "ID\tQuestion\tAnswer\n";

// A table of Binary and OLE Object values of every kind of storage: NULL,
// empty, with quotes and zero bytes, in the row, on one page, and chained
// over several pages.
jet::TableDefinition binaryTable()
{
    // Holds the bytes 0 to 255 in order, so mid(1, 50) is bytes 1 to 50 and mid(200, 50) is bytes
    // 200 to 249, each exactly the 50 bytes that Bin allows.
    QByteArray everyByte;
    for (int i = 0; i < 256; ++i)
        everyByte.append(char(i));
    // 10000 bytes of the pattern (i * 7) & 0xFF, long enough to need the chained storage;
    // left(3000) below is the shorter value for the one-page row.
    QByteArray long_;
    for (int i = 0; i < 10000; ++i)
        long_.append(char((i * 7) & 0xFF));
    jet::TableDefinition table;
    table.name = QStringLiteral("Blobs");
    table.columns = {{QStringLiteral("ID"), jet::ColumnType::LongInteger},
                     {QStringLiteral("Bin"), jet::ColumnType::Binary, 50},
                     {QStringLiteral("Pic"), jet::ColumnType::Ole},
                     {QStringLiteral("Note"), jet::ColumnType::Text, 20}};
    // The length arguments keep the embedded zero bytes; without them the QByteArray constructor
    // would stop at the first zero. Row 2 is all NULL, while row 3 holds empty but non-null byte
    // arrays, so the two must come out differently. Row 6's Bin holds two backslashes and an x.
    table.rows = {{1, QByteArray("ab\"c\0d", 6), QByteArray("x\"y\0z\x80\xff", 7), QStringLiteral("t\"q")},
                  {2, QVariant(), QVariant(), QVariant()},
                  {3, QByteArray(""), QByteArray(""), QString()},
                  {4, everyByte.mid(1, 50), everyByte, QStringLiteral("plain")},
                  {5, everyByte.mid(200, 50), long_, QStringLiteral("chained")},
                  {6, QByteArray("\\\\x"), long_.left(3000), QStringLiteral("one page")}};
    return table;
}

// Builds a valid section with IDs 1 to rows. Each question carries the two characters backslash
// and n, which the tool turns into a line break. For rows = 1 the text is the header, then "1",
// tab, "Question 1\nline two" with a literal backslash, tab, "Answer".
QByteArray section(int rows)
{
    QByteArray text = Header;
    for (int id = 1; id <= rows; ++id)
        text += QByteArray::number(id) + "\tQuestion " + QByteArray::number(id) + "\\nline two\tAnswer\n";
    return text;
}

} // namespace

class tst_BankTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void buildAndCheck();
    void failures_data();
    void failures();
    void csvSource();
    void dumpMatchesMdbExport_data();
    void dumpMatchesMdbExport();
    void cutShortBank_data();
    void cutShortBank();
    void programMatchesCommands_data();
    void programMatchesCommands();

private:
    QString write(const QString &name, const QByteArray &contents);
    int run(const QStringList &arguments);

    // Replaced by init before every test, so each test starts from an empty directory and the
    // files it writes.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_out;
    // The raw output bytes, kept beside m_out because binary dumps need not be valid UTF-8 and are
    // compared byte for byte.
    QByteArray m_outBytes;
    QString m_err;
};

void tst_BankTool::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The second line and the CR LF must not become part of the password: the check below and
    // csvSource succeed with the password alone.
    write(QStringLiteral("pw.txt"), "Lumacore-1.8!\r\nignored\n");
    write(QStringLiteral("parlenta.ini"), "[Bank]\nPassword=Lumacore-1.8!\n");
    for (const char *name : {"FlashA", "FlashB", "FlashC", "FlashD"})
        write(QString::fromLatin1(name) + ".tsv", section(3));
}

QString tst_BankTool::write(const QString &name, const QByteArray &contents)
{
    QFile file(m_dir->filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(contents);
    return file.fileName();
}

// Calls bank::run with a QBuffer for output and a QTextStream over m_err for errors. It flushes
// the stream before reading m_err and returns -1 whenever the password appears in either stream,
// so any comparison of the exit code then fails.
int tst_BankTool::run(const QStringList &arguments)
{
    m_out.clear();
    m_err.clear();
    QStringList resolved;
    for (const QString &argument : arguments)
        resolved.append(argument.startsWith(u'@') ? m_dir->filePath(argument.mid(1)) : argument);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QTextStream err(&m_err);
    const int code = bank::run(resolved, out, err);
    err.flush();
    m_outBytes = out.data();
    m_out = QString::fromUtf8(m_outBytes);
    // The password is never printed.
    if (m_out.contains(u"Lumacore") || m_err.contains(u"Lumacore"))
        return -1;
    return code;
}

void tst_BankTool::buildAndCheck()
{
    // The table names come from the file names without their extensions, as the list dumped below
    // shows.
    QCOMPARE(run({"build", "--settings", "@parlenta.ini", "@bank.mdb", "@FlashA.tsv", "@FlashB.tsv",
                  "@FlashC.tsv", "@FlashD.tsv"}),
             0);
    QCOMPARE(run({"check", "--password-file", "@pw.txt", "@bank.mdb"}), 0);
    QCOMPARE(run({"dump", "--settings", "@parlenta.ini", "@bank.mdb"}), 0);
    QCOMPARE(m_out, QStringLiteral("FlashA\nFlashB\nFlashC\nFlashD\n"));
    QCOMPARE(run({"dump", "--settings", "@parlenta.ini", "@bank.mdb", "FlashB"}), 0);
    // The first three lines are the header and the first record. That record spans two lines
    // because the escaped line break in its question becomes a real one inside quotes.
    QCOMPARE(m_out.section(u'\n', 0, 2),
             QStringLiteral("ID,Question,Answer\n1,\"Question 1\nline two\",\"Answer\""));

    // Without a password option, dump fails with exit code 1 rather than 2.
    QCOMPARE(run({"dump", "@bank.mdb"}), 1);
    QCOMPARE(m_err.trimmed(), QStringLiteral("Not a valid password."));
    QCOMPARE(run({"check", "@bank.mdb"}), 1);
}

// Each row builds a bank from the four good sections, with one of them
// replaced, then runs a command; a failure must say where.
void tst_BankTool::failures_data()
{
    // The exit codes in these rows show the split: 2 for a refused or malformed command line, 1
    // for a failure while working.
    QTest::addColumn<QString>("replaced");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    const QStringList check = {"check", "--settings", "@parlenta.ini", "@bank.mdb"};
    QTest::newRow("ID not a number") << "FlashB.tsv" << Header + "1\ta\tb\nx2\tc\td\n" << check << 1 << "FlashB.tsv:3:";
    QTest::newRow("field missing") << "FlashB.tsv" << Header + "1\ta\n" << check << 1 << "FlashB.tsv:2:";
    QTest::newRow("bad escape") << "FlashB.tsv" << Header + "1\ta\\q\tb\n" << check << 1 << "FlashB.tsv:2:";
    QTest::newRow("not UTF-8") << "FlashB.tsv" << Header + "1\t\xff\tb\n" << check << 1 << "UTF-8";
    QTest::newRow("empty source") << "FlashB.tsv" << QByteArray() << check << 1 << "header";
    QTest::newRow("IDs out of order") << "FlashC.tsv" << Header + "1\ta\tb\n3\tc\td\n" << check << 1
                                      << "FlashC: record 2: the ID is 3";
    QTest::newRow("empty question") << "FlashC.tsv" << Header + "1\t \tb\n" << check << 1
                                    << "FlashC: record 1: the question is empty";
    QTest::newRow("empty table") << "FlashC.tsv" << Header << check << 1 << "FlashC: the table is empty";
    QTest::newRow("no Answer field") << "FlashD.tsv" << QByteArray("ID\tQuestion\n1\ta\n") << check << 1
                                     << "FlashD: there is no field \"Answer\"";
    // FlashA.mdb exists, written by failures, and is named both as the output and as an input.
    QTest::newRow("output is an input") << "" << QByteArray()
                                        << QStringList{"build", "--settings", "@parlenta.ini", "@FlashA.mdb", "@FlashA.mdb"}
                                        << 2 << "refusing";
    QTest::newRow("no password given") << "" << QByteArray()
                                       << QStringList{"build", "@new.mdb", "@FlashA.tsv"} << 2 << "password";
    QTest::newRow("missing settings") << "" << QByteArray()
                                      << QStringList{"dump", "--settings", "@none.ini", "@bank.mdb"} << 1 << "none.ini";
    QTest::newRow("missing file") << "" << QByteArray()
                                  << QStringList{"dump", "--settings", "@parlenta.ini", "@none.mdb"} << 1 << "does not exist";
    QTest::newRow("not a bank") << "" << QByteArray()
                                << QStringList{"dump", "--settings", "@parlenta.ini", "@FlashA.tsv"} << 1 << "not a Jet";
    QTest::newRow("unknown table") << "" << QByteArray()
                                   << QStringList{"dump", "--settings", "@parlenta.ini", "@bank.mdb", "FlashZ"} << 1
                                   << "FlashZ";
    QTest::newRow("unknown binary mode") << "" << QByteArray()
                                         << QStringList{"dump", "-b", "base64", "@bank.mdb", "FlashA"} << 2
                                         << "binary mode";
    QTest::newRow("unknown command") << "" << QByteArray() << QStringList{"export", "@bank.mdb"} << 2 << "Usage";
}

void tst_BankTool::failures()
{
    QFETCH(QString, replaced);
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, command);
    QFETCH(int, code);
    QFETCH(QString, message);

    // Written for every row so that the "output is an input" row has a file to refuse on. The
    // source to replace is then overwritten with the row's contents before the build.
    write(QStringLiteral("FlashA.mdb"), "not a database");
    if (!replaced.isEmpty())
        write(replaced, contents);
    const QStringList build = {"build", "--password-file", "@pw.txt", "@bank.mdb", "@FlashA.tsv",
                               "@FlashB.tsv", "@FlashC.tsv", "@FlashD.tsv"};
    // The build always uses the password file, so a row whose source is good reaches its own
    // command with a valid bank.mdb.
    const int built = run(build);
    if (built != 0) {
        // A source the build refuses: the build names it, and leaves no bank.
        QCOMPARE(built, code);
        QVERIFY2(m_err.contains(message), qPrintable(m_err));
        QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("bank.mdb"))));
        return;
    }
    QCOMPARE(run(command), code);
    QVERIFY2((m_out + m_err).contains(message), qPrintable(m_out + m_err));
}

void tst_BankTool::csvSource()
{
    // The quoted fields hold a comma, doubled quotes and a CR LF; inside quotes the CR LF belongs
    // to the value, while outside them it ends the record.
    write(QStringLiteral("Quotes.csv"),
          "ID,Question,Answer\r\n1,\"Comma, \"\"quote\"\"\",\"Two\r\nlines\"\r\n2,Plain,Ünïcode\r\n");
    QCOMPARE(run({"build", "--password-file", "@pw.txt", "@csv.mdb", "@Quotes.csv"}), 0);
    // The bank is opened directly with the password alone, so the build did not keep the CR of the
    // password file's first line.
    jet::Result<jet::Database> database =
        jet::Database::open(m_dir->filePath(QStringLiteral("csv.mdb")), QStringLiteral("Lumacore-1.8!"));
    QVERIFY(database);
    jet::Result<jet::Table> table = database->readTable(QStringLiteral("Quotes"));
    QVERIFY(table);
    QCOMPARE(table->rows, (QList<QStringList>{{"1", "Comma, \"quote\"", "Two\r\nlines"}, {"2", "Plain", "Ünïcode"}}));
}

void tst_BankTool::cutShortBank_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<qsizetype>("pagesCut"); // from the end

    const QStringList list = {"dump", "--settings", "@parlenta.ini", "@cut.mdb"};
    const QStringList table = {"dump", "--settings", "@parlenta.ini", "@cut.mdb", "FlashA"};
    const QStringList check = {"check", "--settings", "@parlenta.ini", "@cut.mdb"};
    // Three commands times four cut sizes give twelve rows; each cut removes whole 4096-byte
    // pages.
    for (const qsizetype pages : {1, 2, 5, 12}) {
        QTest::addRow("dump, %lld pages cut", qlonglong(pages)) << list << pages;
        QTest::addRow("dump FlashA, %lld pages cut", qlonglong(pages)) << table << pages;
        QTest::addRow("check, %lld pages cut", qlonglong(pages)) << check << pages;
    }
}

// A bank cut short at a page boundary fails every command with the reason.
void tst_BankTool::cutShortBank()
{
    QFETCH(QStringList, command);
    QFETCH(qsizetype, pagesCut);

    QCOMPARE(run({"build", "--settings", "@parlenta.ini", "@bank.mdb", "@FlashA.tsv", "@FlashB.tsv",
                  "@FlashC.tsv", "@FlashD.tsv"}),
             0);
    QFile bank(m_dir->filePath(QStringLiteral("bank.mdb")));
    QVERIFY(bank.open(QIODevice::ReadOnly));
    const QByteArray bytes = bank.readAll();
    // The cut copy goes to cut.mdb; bank.mdb is left whole.
    write(QStringLiteral("cut.mdb"), bytes.left(bytes.size() - pagesCut * 4096));

    QCOMPARE(run(command), 1);
    QVERIFY2(m_err.contains(u"the file is truncated or damaged."), qPrintable(m_err));
    // Nothing may be printed before the failure, not even part of a table.
    QCOMPARE(m_out, QString());
}

void tst_BankTool::dumpMatchesMdbExport_data()
{
    QTest::addColumn<QString>("mode"); // empty: mdb-export's default
    QTest::addColumn<quint32>("databaseKey"); // not 0: the pages are encrypted

    // Two keys times five modes give ten rows: the default mode, which passes no -b, and four
    // named ones.
    for (const quint32 key : {0u, 0x6B39DAC7u}) {
        const char *pages = key ? "encrypted" : "plain";
        QTest::addRow("%s, default", pages) << QString() << key;
        for (const char *mode : {"strip", "raw", "octal", "hex"})
            QTest::addRow("%s, %s", pages, mode) << QString::fromLatin1(mode) << key;
    }
}

// Binary and OLE Object values come out byte for byte as mdb-export writes
// them, in each of its binary modes, from a file with encrypted pages too.
void tst_BankTool::dumpMatchesMdbExport()
{
    QFETCH(QString, mode);
    QFETCH(quint32, databaseKey);
    // Without mdb-export there is no reference output; PARLENTA_MISSING is then called with a
    // description of it.
    const QString mdbExport = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    if (mdbExport.isEmpty())
        PARLENTA_MISSING(QStringLiteral("the program mdb-export (Debian package mdbtools)"));
    const QString bank = m_dir->filePath(QStringLiteral("blobs.mdb"));
    // Written with an empty password, so neither mdb-export nor dump needs a password option.
    const jet::Status written = jet::writeJet4Database(bank, {binaryTable()}, QString());
    QVERIFY2(written, qPrintable(written.errorMessage()));
    if (databaseKey != 0) {
        // As Access's "Encrypt database" leaves it: the key in the header,
        // every later page encrypted with it.
        QFile file(bank);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        QByteArray header = bytes.left(4096);
        jet::maskHeaderRegion(header, jet::Format::Jet4);
        binary::put32(header, 0x3E, databaseKey);
        // The key is written between two calls to maskHeaderRegion, so it is put into the region
        // in its unmasked form and then masked along with the rest.
        jet::maskHeaderRegion(header, jet::Format::Jet4);
        bytes.replace(0, 4096, header);
        // Called on the whole file with the key and a page size of 4096, after the first 4096
        // bytes have been replaced with the new header.
        jet::cryptPages(bytes, 4096, databaseKey);
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QStringList modeArguments;
    if (!mode.isEmpty())
        modeArguments = {QStringLiteral("-b"), mode};
    QProcess reference;
    reference.start(mdbExport, modeArguments + QStringList{bank, QStringLiteral("Blobs")});
    QVERIFY(reference.waitForFinished());
    QCOMPARE(reference.exitCode(), 0);
    const QByteArray expected = reference.readAllStandardOutput();

    // Both tools get the same mode arguments, bank path and table name; m_outBytes is compared
    // rather than m_out because raw output can hold any byte.
    QCOMPARE(run(QStringList{QStringLiteral("dump")} + modeArguments + QStringList{bank, QStringLiteral("Blobs")}), 0);
    QCOMPARE(m_outBytes, expected);
}

void tst_BankTool::programMatchesCommands_data()
{
    QTest::addColumn<QByteArray>("settings"); // parlenta.ini
    QTest::addColumn<QStringList>("command");

    // The rows list inputs only. The expected outcome of each is whatever run returns, which the
    // program must then reproduce.
    const QByteArray plain = "[Bank]\nPassword=Lumacore-1.8!\n";
    const QStringList dumpA = {"dump", "--settings", "@parlenta.ini", "@bank.mdb", "FlashA"};
    QTest::newRow("plain settings") << plain << dumpA;
    QTest::newRow("plain settings, tables") << plain << QStringList{"dump", "--settings", "@parlenta.ini", "@bank.mdb"};
    QTest::newRow("comments, other sections, CR LF")
        << QByteArray("; defaults\r\n[Speech]\r\nEngine=auto\r\n\r\n[Bank]\r\nPassword=Lumacore-1.8!\r\n") << dumpA;
    QTest::newRow("spaces around the value") << QByteArray("[Bank]\nPassword = Lumacore-1.8!  \n") << dumpA;
    QTest::newRow("quoted value") << QByteArray("[Bank]\nPassword=\"Lumacore-1.8!\"\n") << dumpA;
    QTest::newRow("value with a semicolon") << QByteArray("[Bank]\nPassword=Lumacore-1.8!;x\n") << dumpA;
    QTest::newRow("section in lower case") << QByteArray("[bank]\nPassword=Lumacore-1.8!\n") << dumpA;
    QTest::newRow("key given twice") << QByteArray("[Bank]\nPassword=x\nPassword=Lumacore-1.8!\n") << dumpA;
    QTest::newRow("no password key") << QByteArray("[Bank]\nPass=Lumacore-1.8!\n") << dumpA;
    QTest::newRow("wrong password") << QByteArray("[Bank]\nPassword=Lumacore\n") << dumpA;
    QTest::newRow("missing settings") << plain << QStringList{"dump", "--settings", "@none.ini", "@bank.mdb"};
    QTest::newRow("password file") << plain << QStringList{"dump", "--password-file", "@pw.txt", "@bank.mdb", "FlashB"};
    QTest::newRow("missing password file") << plain << QStringList{"dump", "--password-file", "@none.txt", "@bank.mdb"};
    QTest::newRow("no password") << plain << QStringList{"dump", "@bank.mdb"};
    QTest::newRow("table named in other case") << plain << QStringList{"dump", "--settings", "@parlenta.ini", "@bank.mdb", "flashc"};
    QTest::newRow("no such table") << plain << QStringList{"dump", "--settings", "@parlenta.ini", "@bank.mdb", "FlashZ"};
    QTest::newRow("no such bank") << plain << QStringList{"dump", "@none.mdb"};
    QTest::newRow("not a bank") << plain << QStringList{"dump", "@pw.txt"};
    // cut.mdb is bank.mdb with its last two pages removed, written by programMatchesCommands.
    QTest::newRow("bank cut short") << plain << QStringList{"dump", "--settings", "@parlenta.ini", "@cut.mdb", "FlashA"};
    for (const char *mode : {"strip", "raw", "octal", "hex"})
        QTest::addRow("binary values, %s", mode) << plain << QStringList{"dump", "-b", mode, "@blobs.mdb", "Blobs"};
    QTest::newRow("unknown binary mode") << plain << QStringList{"dump", "-b", "base64", "@bank.mdb", "FlashA"};
    QTest::newRow("no bank named") << plain << QStringList{"dump"};
    QTest::newRow("two tables named") << plain << QStringList{"dump", "@bank.mdb", "FlashA", "FlashB"};
    QTest::newRow("both password options")
        << plain << QStringList{"dump", "--settings", "@parlenta.ini", "--password-file", "@pw.txt", "@bank.mdb"};
}

// The program answers as the commands library does, on its standard output
// and error.
void tst_BankTool::programMatchesCommands()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, command);

    // The build uses the password file, so it succeeds whatever the row's settings hold; those
    // settings are written only afterwards.
    QCOMPARE(run({"build", "--password-file", "@pw.txt", "@bank.mdb", "@FlashA.tsv", "@FlashB.tsv", "@FlashC.tsv",
                  "@FlashD.tsv"}),
             0);
    QFile bank(m_dir->filePath(QStringLiteral("bank.mdb")));
    QVERIFY(bank.open(QIODevice::ReadOnly));
    const QByteArray bytes = bank.readAll();
    write(QStringLiteral("cut.mdb"), bytes.left(bytes.size() - 2 * 4096));
    // blobs.mdb has no password, for the binary rows that give no password option.
    const jet::Status written = jet::writeJet4Database(m_dir->filePath(QStringLiteral("blobs.mdb")), {binaryTable()}, QString());
    QVERIFY2(written, qPrintable(written.errorMessage()));
    write(QStringLiteral("parlenta.ini"), settings);

    // The library runs first. Its output and errors stay in m_outBytes and m_err for the
    // comparison, and a leaked password makes code -1.
    const int code = run(command);
    QStringList arguments;
    // The same "@" resolution as run, so both get identical paths.
    for (const QString &argument : std::as_const(command))
        arguments.append(argument.startsWith(u'@') ? m_dir->filePath(argument.mid(1)) : argument);
    QProcess program;
    program.start(QStringLiteral(BANK_TOOL), arguments);
    // A program that hangs fails the row after 60 seconds instead of blocking the suite.
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), code);
    // Compared as bytes, so binary values and line endings must match exactly.
    QCOMPARE(program.readAllStandardOutput(), m_outBytes);
    // Only the tool's own message: libmdb's words about a damaged file stay out.
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()), m_err);
}

QTEST_GUILESS_MAIN(tst_BankTool)
#include "tst_banktool.moc"
