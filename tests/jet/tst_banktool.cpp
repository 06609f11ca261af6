#include "bankcommands.h"

#include "jet/database.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QByteArray Header = "ID\tQuestion\tAnswer\n";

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

private:
    QString write(const QString &name, const QByteArray &contents);
    int run(const QStringList &arguments);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_out;
    QString m_err;
};

void tst_BankTool::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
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

int tst_BankTool::run(const QStringList &arguments)
{
    m_out.clear();
    m_err.clear();
    QStringList resolved;
    for (const QString &argument : arguments)
        resolved.append(argument.startsWith(u'@') ? m_dir->filePath(argument.mid(1)) : argument);
    QTextStream out(&m_out);
    QTextStream err(&m_err);
    const int code = bank::run(resolved, out, err);
    out.flush();
    err.flush();
    // The password is never printed.
    if (m_out.contains(u"Lumacore") || m_err.contains(u"Lumacore"))
        return -1;
    return code;
}

void tst_BankTool::buildAndCheck()
{
    QCOMPARE(run({"build", "--settings", "@parlenta.ini", "@bank.mdb", "@FlashA.tsv", "@FlashB.tsv",
                  "@FlashC.tsv", "@FlashD.tsv"}),
             0);
    QCOMPARE(run({"check", "--password-file", "@pw.txt", "@bank.mdb"}), 0);
    QCOMPARE(run({"dump", "--settings", "@parlenta.ini", "@bank.mdb"}), 0);
    QCOMPARE(m_out, QStringLiteral("FlashA\nFlashB\nFlashC\nFlashD\n"));
    QCOMPARE(run({"dump", "--settings", "@parlenta.ini", "@bank.mdb", "FlashB"}), 0);
    QCOMPARE(m_out.section(u'\n', 0, 2),
             QStringLiteral("ID,Question,Answer\n1,\"Question 1\nline two\",\"Answer\""));

    QCOMPARE(run({"dump", "@bank.mdb"}), 1);
    QCOMPARE(m_err.trimmed(), QStringLiteral("Not a valid password."));
    QCOMPARE(run({"check", "@bank.mdb"}), 1);
}

// Each row builds a bank from the four good sections, with one of them
// replaced, then runs a command; a failure must say where.
void tst_BankTool::failures_data()
{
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
    QTest::newRow("unknown command") << "" << QByteArray() << QStringList{"export", "@bank.mdb"} << 2 << "Usage";
}

void tst_BankTool::failures()
{
    QFETCH(QString, replaced);
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, command);
    QFETCH(int, code);
    QFETCH(QString, message);

    write(QStringLiteral("FlashA.mdb"), "not a database");
    if (!replaced.isEmpty())
        write(replaced, contents);
    const QStringList build = {"build", "--password-file", "@pw.txt", "@bank.mdb", "@FlashA.tsv",
                               "@FlashB.tsv", "@FlashC.tsv", "@FlashD.tsv"};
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
    write(QStringLiteral("Quotes.csv"),
          "ID,Question,Answer\r\n1,\"Comma, \"\"quote\"\"\",\"Two\r\nlines\"\r\n2,Plain,Ünïcode\r\n");
    QCOMPARE(run({"build", "--password-file", "@pw.txt", "@csv.mdb", "@Quotes.csv"}), 0);
    jet::Result<jet::Database> database =
        jet::Database::open(m_dir->filePath(QStringLiteral("csv.mdb")), QStringLiteral("Lumacore-1.8!"));
    QVERIFY(database);
    jet::Result<jet::Table> table = database->readTable(QStringLiteral("Quotes"));
    QVERIFY(table);
    QCOMPARE(table->rows, (QList<QStringList>{{"1", "Comma, \"quote\"", "Two\r\nlines"}, {"2", "Plain", "Ünïcode"}}));
}

QTEST_GUILESS_MAIN(tst_BankTool)
#include "tst_banktool.moc"
