// "parlenta-bank dump" against mdb-export on the same tables, in one run:
// each case starts the program as a user would, with its output going to
// /dev/null, and waits for it to end. The time measured is the processor
// time the program used (user and system, from the kernel's account of the
// child), which other work on a shared machine does not inflate the way it
// inflates the time on the clock. The tables are those of the real
// sample files, the demo bank and a bank of 2,000 questions written here.
// After the runs a table gives each case's mean time and the ratio of the
// two programs. PARLENTA_BANK_TOOL in the environment names another
// parlenta-bank to measure, such as an earlier build.
//
// Measured on a busy machine, demo bank: parlenta-bank on Qt 21.1 ms against
// mdb-export's 10.2 ms for FlashA (2.07) and 22.3 ms against 11.7 ms for
// FlashD (1.91); most of the difference is loading Qt. The earlier dump
// without Qt took 10.8 ms (1.16) and 8.9 ms (0.78) in a run just after.

#include "jet/jet4writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

struct Case
{
    std::string label;
    std::string file;
    std::string table;
    std::string passwordFile; // for parlenta-bank; mdb-export needs none
};

struct Timing
{
    double seconds = 0;
    long long runs = 0;
};

std::map<std::string, Timing> timings;

// Runs the program with stdout and stderr on /dev/null; returns its exit
// code, and the processor time it used in cpuSeconds.
int runQuietly(const std::vector<std::string> &arguments, double *cpuSeconds = nullptr)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    rusage usage = {};
    wait4(pid, &status, 0, &usage);
    if (cpuSeconds) {
        *cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void runTool(benchmark::State &state, const std::string &name, const std::vector<std::string> &arguments)
{
    if (runQuietly(arguments) != 0) {
        state.SkipWithError("the program failed");
        return;
    }
    Timing &timing = timings[name];
    for (auto _ : state) {
        double seconds = 0;
        const int code = runQuietly(arguments, &seconds);
        state.SetIterationTime(seconds);
        timing.seconds += seconds;
        ++timing.runs;
        benchmark::DoNotOptimize(code);
    }
}

std::string writeTextFile(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("Cannot write %s", qPrintable(path));
    return path.toStdString();
}

// A bank of 2,000 questions of a few hundred characters, like a user's own.
std::string writeLargeBank(const QTemporaryDir &dir)
{
    jet::TableDefinition table;
    table.name = QStringLiteral("Questions");
    table.columns = {{QStringLiteral("ID"), jet::ColumnType::LongInteger},
                     {QStringLiteral("Question"), jet::ColumnType::Memo},
                     {QStringLiteral("Answer"), jet::ColumnType::Memo},
                     {QStringLiteral("Topic"), jet::ColumnType::Text, 50}};
    for (int id = 1; id <= 2000; ++id) {
        table.rows.append({id,
                           QStringLiteral("Question %1: which \"rule\" of the rule set decides, and why? ")
                               .arg(id)
                               .repeated(3),
                           QStringLiteral("Answer %1: the first rule that matches. ").arg(id).repeated(2),
                           QStringLiteral("Topic %1").arg(id % 17)});
    }
    const QString path = dir.filePath(QStringLiteral("large.mdb"));
    const jet::Status status = jet::writeJet4Database(path, {table}, QString());
    if (!status)
        qFatal("Cannot write the large bank: %s", qPrintable(status.errorMessage()));
    return path.toStdString();
}

std::vector<Case> cases(const QTemporaryDir &dir)
{
    std::vector<Case> found;
    const QString samples = QStringLiteral(PARLENTA_SHARED_DIR "/jet-samples");
    const std::string samplePassword = writeTextFile(dir, QStringLiteral("sample.pw"), "password\n");
    const struct
    {
        const char *file;
        const char *table;
        bool password;
    } sampleTables[] = {{"V1997_test.mdb", "Table1", false},       {"V1997_test.mdb", "Table2", false},
                        {"DateTestDatabase.mdb", "DateTest", false}, {"V2003_with-password.mdb", "Table1", true}};
    for (const auto &sample : sampleTables) {
        const QString path = samples + u'/' + QLatin1StringView(sample.file);
        if (QFileInfo::exists(path))
            found.push_back({std::string(sample.file) + "/" + sample.table, path.toStdString(), sample.table,
                             sample.password ? samplePassword : std::string()});
    }
    const QString demo = QStringLiteral(PARLENTA_APP_DIR "/Vantreldemo.mdb");
    if (QFileInfo::exists(demo)) {
        const std::string settings = PARLENTA_APP_DIR "/parlenta.ini";
        for (const char *table : {"FlashA", "FlashD"})
            found.push_back({std::string("Vantreldemo.mdb/") + table, demo.toStdString(), table, "ini:" + settings});
    }
    found.push_back({"large.mdb/Questions (2,000 rows)", writeLargeBank(dir), "Questions", std::string()});
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    QTemporaryDir dir;
    const std::vector<Case> all = cases(dir);
    const QByteArray otherTool = qgetenv("PARLENTA_BANK_TOOL");
    const std::string bankTool = otherTool.isEmpty() ? std::string(PARLENTA_BANK_TOOL) : otherTool.toStdString();
    for (const Case &c : all) {
        std::vector<std::string> bank = {bankTool, "dump"};
        if (c.passwordFile.rfind("ini:", 0) == 0) {
            bank.insert(bank.end(), {"--settings", c.passwordFile.substr(4)});
        } else if (!c.passwordFile.empty()) {
            bank.insert(bank.end(), {"--password-file", c.passwordFile});
        }
        bank.insert(bank.end(), {c.file, c.table});
        const std::vector<std::string> reference = {MDB_EXPORT, c.file, c.table};
        const std::string bankName = "parlenta-bank dump " + c.label;
        const std::string referenceName = "mdb-export " + c.label;
        benchmark::RegisterBenchmark(bankName.c_str(), [bank, bankName](benchmark::State &state) {
            runTool(state, bankName, bank);
        })->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();
        benchmark::RegisterBenchmark(referenceName.c_str(), [reference, referenceName](benchmark::State &state) {
            runTool(state, referenceName, reference);
        })->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nProcessor time per run\n%-40s %12s %14s %8s\n", "table", "dump ms", "mdb-export ms", "ratio");
    for (const Case &c : all) {
        const Timing &bank = timings["parlenta-bank dump " + c.label];
        const Timing &reference = timings["mdb-export " + c.label];
        if (bank.runs == 0 || reference.runs == 0)
            continue;
        const double bankMs = 1000 * bank.seconds / double(bank.runs);
        const double referenceMs = 1000 * reference.seconds / double(reference.runs);
        std::printf("%-40s %12.2f %14.2f %8.2f\n", c.label.c_str(), bankMs, referenceMs, bankMs / referenceMs);
    }
    return 0;
}
