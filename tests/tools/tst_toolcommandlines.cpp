/*
 * Runs each command-line tool as a child process in one empty temporary working folder and checks
 * the contract they share. --help and --version print to stdout and exit 0. Wrong usage exits 2
 * and prints one reason line, then the usage, on stderr. A failing operation exits 1 with a
 * message. A pipe or device given as input is refused by name. Tool paths and the version come
 * from macros such as BANK_TOOL and PARLENTA_VERSION. After every run, verifyNothingWritten
 * requires the working folder to still be empty.
 */
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <tuple>

namespace {

// Holds the outcome of one child run. exitCode stays -1 when the process does not finish normally,
// so any comparison with 0, 1 or 2 then fails.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Run result;
    // Waits up to 60 seconds. A timeout or a crash returns the default Run with empty output.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    // Output is read only after the process has finished, and is decoded as UTF-8.
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Adds one row per tool, named after the tool and WHAT, with the name and path columns. columns()
// must be called first, as help_data and version_data do.
void addToolRows(const char *what)
{
    const QList<QPair<QString, QString>> tools = {
        {QStringLiteral("parlenta-bank"), QStringLiteral(BANK_TOOL)},
        {QStringLiteral("parlenta-acs"), QStringLiteral(ACS_TOOL)},
        {QStringLiteral("parlenta-agent"), QStringLiteral(AGENT_TOOL)},
        {QStringLiteral("parlenta-character"), QStringLiteral(CHARACTER_TOOL)},
        {QStringLiteral("parlenta-pictures"), QStringLiteral(PICTURES_TOOL)},
    };
    for (const auto &[name, path] : tools)
        QTest::newRow(qPrintable(name + u' ' + QLatin1String(what))) << name << path;
}

} // namespace

class TestToolCommandLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // m_folder is created together with the test object. Every run uses it as its working folder,
    // so relative outputs such as out.wav would land there and be caught.
    void initTestCase() { QVERIFY(m_folder.isValid()); }
    void help_data() { columns(); addToolRows("--help"); }
    void help();
    void version_data() { columns(); addToolRows("--version"); }
    void version();
    void wrongArgument_data();
    void wrongArgument();
    void failure_data();
    void failure();
    void refusesWhatIsNotAFile_data();
    void refusesWhatIsNotAFile();

private:
    static void columns()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
    }
    // Nothing a tool is asked here may leave a file behind.
    void verifyNothingWritten() { QCOMPARE(QDir(m_folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList()); }

    // Shared by all test functions. A file left behind by one run would also fail the emptiness
    // check of every later run.
    QTemporaryDir m_folder;
};

void TestToolCommandLines::help()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    const Run result = run(path, {QStringLiteral("--help")}, m_folder.path());
    QCOMPARE(result.exitCode, 0);
    // The usage text must begin with the tool's own name, for example "Usage: parlenta-bank ".
    QVERIFY2(result.out.startsWith(QStringLiteral("Usage: ") + name + u' '), qPrintable(result.out));
    QVERIFY(result.out.contains(QStringLiteral("--version")));
    QCOMPARE(result.err, QString());
    verifyNothingWritten();
}

void TestToolCommandLines::version()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    const Run result = run(path, {QStringLiteral("--version")}, m_folder.path());
    QCOMPARE(result.exitCode, 0);
    // Standard output must be exactly the name, a blank, the version and one newline, with nothing
    // else.
    QCOMPARE(result.out, name + u' ' + QStringLiteral(PARLENTA_VERSION) + u'\n');
    QCOMPARE(result.err, QString());
    verifyNothingWritten();
}

void TestToolCommandLines::wrongArgument_data()
{
    columns();
    QTest::addColumn<QStringList>("arguments");
    const QStringList unknownOption = {QStringLiteral("--no-such-option")};
    // Each tool gets an unknown option, followed by tool-specific wrong shapes such as no command
    // or too few arguments. Row names join the tool name and the arguments; with no arguments, the
    // name ends in a blank.
    for (const auto &[name, path, arguments] : std::initializer_list<std::tuple<const char *, const char *, QStringList>>{
             {"parlenta-bank", BANK_TOOL, unknownOption},
             {"parlenta-acs", ACS_TOOL, unknownOption},
             {"parlenta-agent", AGENT_TOOL, unknownOption},
             {"parlenta-character", CHARACTER_TOOL, unknownOption},
             {"parlenta-pictures", PICTURES_TOOL, unknownOption},
             {"parlenta-bank", BANK_TOOL, {}},
             {"parlenta-acs", ACS_TOOL, {QStringLiteral("info")}},
             {"parlenta-acs", ACS_TOOL, {QStringLiteral("export"), QStringLiteral("x.acs"), QStringLiteral("-frames")}},
             {"parlenta-agent", AGENT_TOOL, {QStringLiteral("--wav"), QStringLiteral("out.wav")}},
             {"parlenta-character", CHARACTER_TOOL, {}},
             {"parlenta-character", CHARACTER_TOOL, {QStringLiteral("--"), QStringLiteral("-x.acs")}},
             {"parlenta-character", CHARACTER_TOOL, {QStringLiteral("o.acs"), QStringLiteral("--sheet"), QStringLiteral("--help2")}},
             {"parlenta-pictures", PICTURES_TOOL, {QStringLiteral("colours"), QStringLiteral("out")}},
         })
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(name), arguments.join(u' '))))
            << QString::fromLatin1(name) << QString::fromLatin1(path) << arguments;
}

void TestToolCommandLines::wrongArgument()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QStringList, arguments);
    const Run result = run(path, arguments, m_folder.path());
    // Exit code 2 marks a usage error, as distinct from exit code 1, which failure() expects when
    // an operation fails.
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QString());
    // One line saying what is wrong, then the usage.
    const QStringList lines = result.err.split(u'\n');
    // "reason\nUsage: ...\n..." splits into at least three parts, so more than two lines are
    // required.
    QVERIFY2(lines.size() > 2, qPrintable(result.err));
    QVERIFY2(!lines[0].isEmpty() && !lines[0].startsWith(QStringLiteral("Usage")), qPrintable(result.err));
    QVERIFY2(lines[1].startsWith(QStringLiteral("Usage: ") + name), qPrintable(result.err));
    verifyNothingWritten();
}

void TestToolCommandLines::failure_data()
{
    columns();
    QTest::addColumn<QStringList>("arguments");
    // Below a file, so that no folder can be made there, not even by root.
    const QString missing = QStringLiteral("/dev/null/file");
    // Every row points below /dev/null. Reading such a path fails, and so does making a file or
    // folder there, because /dev/null is not a folder.
    QTest::newRow("bank: no such bank") << "parlenta-bank" << BANK_TOOL
                                        << QStringList{QStringLiteral("check"), missing + QStringLiteral(".mdb")};
    QTest::newRow("acs: no such character") << "parlenta-acs" << ACS_TOOL
                                            << QStringList{QStringLiteral("info"), missing + QStringLiteral(".acs")};
    QTest::newRow("agent: no such character")
        << "parlenta-agent" << AGENT_TOOL
        << QStringList{missing + QStringLiteral(".acs"), QStringLiteral("--say"), QStringLiteral("hi"),
                       QStringLiteral("--wav"), QStringLiteral("out.wav")};
    // Given only an output path, the character tool must fail to write it.
    QTest::newRow("character: cannot write") << "parlenta-character" << CHARACTER_TOOL
                                             << QStringList{missing + QStringLiteral(".acs")};
    QTest::newRow("pictures: cannot make the folder") << "parlenta-pictures" << PICTURES_TOOL
                                                      << QStringList{QStringLiteral("icons"), missing};
}

void TestToolCommandLines::failure()
{
    QFETCH(QString, path);
    QFETCH(QStringList, arguments);
    const Run result = run(path, arguments, m_folder.path());
    // Only the exit code and a non-empty stderr are checked; the wording of the message is not.
    QCOMPARE(result.exitCode, 1);
    QVERIFY(!result.err.isEmpty());
    verifyNothingWritten();
}

// A named pipe or a device given as a tool's input is refused at once: reading
// a pipe waits for a writer forever, and /dev/zero never ends.
void TestToolCommandLines::refusesWhatIsNotAFile_data()
{
    columns();
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("why");
    // Five commands, each crossed with two kinds of node, give ten rows.
    const QList<std::tuple<const char *, const char *, QStringList>> commands = {
        {"parlenta-bank", BANK_TOOL, {QStringLiteral("check")}},
        {"parlenta-bank", BANK_TOOL, {QStringLiteral("dump")}},
        {"parlenta-acs", ACS_TOOL, {QStringLiteral("check")}},
        {"parlenta-acs", ACS_TOOL, {QStringLiteral("info")}},
        {"parlenta-agent", AGENT_TOOL, {QStringLiteral("--wav"), QStringLiteral("out.wav")}},
    };
    for (const auto &[name, path, arguments] : commands) {
        // For the word "pipe", the test creates a FIFO in its own folder; /dev/zero is used as
        // given.
        for (const auto &[node, why] : {std::pair{"pipe", "is a named pipe, not a file"},
                                        std::pair{"/dev/zero", "is a device, not a file"}}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(QLatin1String(name), arguments.join(u' '),
                                                                  QLatin1String(node))))
                << name << path << arguments << node << why;
        }
    }
}

void TestToolCommandLines::refusesWhatIsNotAFile()
{
    QFETCH(QString, path);
    QFETCH(QStringList, arguments);
    QFETCH(QString, node);
    QFETCH(QString, why);
    // The FIFO goes into a folder apart from m_folder, so it does not trip verifyNothingWritten.
    QTemporaryDir nodes;
    QVERIFY(nodes.isValid());
    if (node == u"pipe") {
        node = nodes.filePath(QStringLiteral("input"));
        // The FIFO gets owner read and write permissions. If mkfifo fails, the test fails before
        // any tool runs.
        QVERIFY(::mkfifo(QFile::encodeName(node).constData(), 0600) == 0);
    }
    // The node is appended as the last argument, the input path; for the agent this gives "--wav
    // out.wav NODE".
    const Run result = run(path, arguments << node, m_folder.path());
    QCOMPARE(result.exitCode, 1);
    // The error must name the exact path followed by the reason, for example "/dev/zero: is a
    // device, not a file".
    QVERIFY2(result.err.contains(node + QStringLiteral(": ") + why), qPrintable(result.err));
    verifyNothingWritten();
}

QTEST_GUILESS_MAIN(TestToolCommandLines)
#include "tst_toolcommandlines.moc"
