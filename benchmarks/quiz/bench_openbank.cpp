// How long the quiz window takes to switch to a bank of the user's own whose
// sections hold the given number of questions each, from the file on disk to
// section A's first question on screen. Run offscreen:
//
//   QT_QPA_PLATFORM=offscreen build/benchmarks/quiz/bench_openbank
#include "character/loadcharacter.h"
#include "forms/messagebox.h"
#include "jet/jet4writer.h"
#include "quiz/frmflash.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace {

// Rows are numbered from 1, so rows = 40 gives IDs 1 to 40, each with a one-line question and
// answer naming its own ID.
jet::TableDefinition section(const QString &name, int rows)
{
    jet::TableDefinition table;
    table.name = name;
    table.columns = {{QStringLiteral("ID"), jet::ColumnType::LongInteger},
                     {QStringLiteral("Question"), jet::ColumnType::Memo},
                     {QStringLiteral("Answer"), jet::ColumnType::Memo}};
    for (int id = 1; id <= rows; ++id)
        table.rows.append({id, QStringLiteral("Which port does service number %1 listen on?").arg(id),
                           QStringLiteral("Port %1, unless the settings say otherwise.").arg(id)});
    return table;
}

void BM_OpenBankFile(benchmark::State &state)
{
    // The count per section comes from Arg: 40, 1000 or 25000, so the bank holds four times that,
    // 100,000 rows at 25000.
    const int questions = int(state.range(0));
    QTemporaryDir folder;
    QTemporaryDir home;
    // Anything the quiz reads or writes under the XDG config and data homes during the run goes to
    // an empty temporary folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    const QString path = QDir(folder.path()).filePath(QStringLiteral("own.mdb"));
    QList<jet::TableDefinition> tables;
    for (const char *name : {"FlashA", "FlashB", "FlashC", "FlashD"})
        tables.append(section(QLatin1String(name), questions));
    if (const jet::Status written = jet::writeJet4Database(path, tables, QString()); !written) {
        state.SkipWithError(qPrintable(written.errorMessage()));
        return;
    }
    // The message box does nothing and the file dialog returns no file, so nothing waits for a
    // user during the timed loop.
    forms::setMessageBoxHandler([](const QString &) {});
    character::setFileDialog([](QWidget *, const QString &, const QString &) { return std::optional<QString>(); });
    frmFlash quiz;
    for (auto _ : state) {
        // Every iteration opens the same file in the same window, so each one times the whole
        // switch again.
        const binary::ErrorOr<void> opened = quiz.openBankFile(path, QString());
        if (!opened) {
            state.SkipWithError(qPrintable(opened.errorMessage()));
            return;
        }
    }
    state.counters["questions"] = questions;
    // File size in mebibytes, shown next to the question count.
    state.counters["file_MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
}

} // namespace

BENCHMARK(BM_OpenBankFile)->Arg(40)->Arg(1000)->Arg(25000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
