/*
 * Runs the built bank tool's import subcommand as a separate process on CSV and TSV files written
 * into a temporary folder, then checks its exit code, its standard error and the bank it leaves.
 * write puts each input file into the shared folder, and run starts the tool with "import" ahead
 * of the given arguments and waits for it to end. The bank it produces is read back through
 * import::readBank to see which section received the questions. A table-driven case feeds bad
 * arguments and a bad file, expecting exit code 1 when the message names the file, 2 for the other
 * faults, and no output bank in either case.
 */
#include "import/questionbank.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// parlenta-bank import, run as a user runs it.
class TestImportCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void importsIntoASection();
    void failures_data();
    void failures();

private:
    QString write(const QString &name, const QByteArray &bytes);
    int run(const QStringList &arguments, QString *errors = nullptr);

    // One temporary folder shared by every test function; failures relies on out.mdb never
    // appearing in it.
    QTemporaryDir m_dir;
};

void TestImportCommand::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // BANK_TOOL is a macro path; checking it here makes an unbuilt tool fail once, not as odd exit
    // codes in every later case.
    QVERIFY(QFile::exists(QStringLiteral(BANK_TOOL)));
}

QString TestImportCommand::write(const QString &name, const QByteArray &bytes)
{
    QFile file(m_dir.filePath(name));
    // An empty string comes back on a failed open or a short write, so the name of a partly
    // written file is never handed on.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return file.fileName();
}

int TestImportCommand::run(const QStringList &arguments, QString *errors)
{
    QProcess process;
    process.start(QStringLiteral(BANK_TOOL), QStringList{QStringLiteral("import")} + arguments);
    // A run still going after 120000 ms gives -1, which matches none of the expected exit codes 0,
    // 1 or 2.
    if (!process.waitForFinished(120000))
        return -1;
    if (errors)
        *errors = QString::fromUtf8(process.readAllStandardError());
    // A crash also gives -1 rather than whatever exitCode holds, so it can never pass as success.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TestImportCommand::importsIntoASection()
{
    const QString first = write(QStringLiteral("first.csv"), "Question,Answer\nq1,a1\n\"q2\nsecond line\",a2\n");
    const QString second = write(QStringLiteral("second.tsv"), "Frage\tAntwort\n");
    const QString bank = m_dir.filePath(QStringLiteral("bank.mdb"));
    const QString grown = m_dir.filePath(QStringLiteral("grown.mdb"));
    // Lower-case c here and upper-case C in the next run both name the third section, read back
    // below as sections[2].
    QCOMPARE(run({QStringLiteral("--section"), QStringLiteral("c"), bank, first}), 0);
    // The first run's bank is the starting content and grown is the output; with --no-header the
    // TSV's only line counts as a question, so section C ends with q1, the two-line q2 and Frage:
    // 3 questions.
    QCOMPARE(run({QStringLiteral("--section"), QStringLiteral("C"), QStringLiteral("--append"), QStringLiteral("--from"), bank,
                  QStringLiteral("--no-header"), grown, second}),
             0);
    const binary::ErrorOr<import::BankContents> read = import::readBank(grown, QString());
    QVERIFY2(read.hasValue(), qPrintable(read.errorMessage()));
    // Section A stays empty because only section C was ever filled.
    QCOMPARE(read->sections[0].size(), 0);
    QCOMPARE(read->sections[2].size(), 3);
    // The quoted CSV field keeps its newline inside one question rather than splitting the row.
    QCOMPARE(read->sections[2][1].question, QStringLiteral("q2\nsecond line"));
    QCOMPARE(read->sections[2][2].answer, QStringLiteral("Antwort"));
}

void TestImportCommand::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty question") << QStringList{"out.mdb", "bad.csv"} << 1 << "bad.csv: line 3: empty question";
    QTest::newRow("no such section") << QStringList{"--section", "E", "out.mdb", "bad.csv"} << 2 << "--section must be A, B, C or D.";
    QTest::newRow("output not a bank") << QStringList{"out.txt", "bad.csv"} << 2 << "the output must be a .mdb file";
    QTest::newRow("one file only") << QStringList{"out.mdb"} << 2 << "import needs an output bank and one question file.";
    QTest::newRow("column out of range") << QStringList{"--answer-column", "7", "out.mdb", "bad.csv"} << 1 << "bad.csv: there is no column 7";
}

void TestImportCommand::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    write(QStringLiteral("bad.csv"), "Question,Answer\nq1,a1\n,a2\n");
    // Any argument containing a dot is taken as a file name and placed in the temporary folder;
    // the flags, the letter E and the number 7 have no dot and pass unchanged.
    for (QString &argument : arguments) {
        if (argument.contains(u'.'))
            argument = m_dir.filePath(argument);
    }
    QString errors;
    QCOMPARE(run(arguments, &errors), exitCode);
    QVERIFY2(errors.contains(error), qPrintable(errors));
    // Whatever the failure, the tool leaves no out.mdb behind.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("out.mdb"))));
}

QTEST_GUILESS_MAIN(TestImportCommand)
#include "tst_importcommand.moc"
