// Reading a deck of 100,000 notes and a spreadsheet of 100,000 rows into
// flash cards: the work behind the import dialog's progress bar.

#include "import/importer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int Notes = 100'000;

QTemporaryDir *fixtures = nullptr;

void importFile(benchmark::State &state, const char *name)
{
    const QString path = fixtures->filePath(QString::fromLatin1(name));
    qint64 cards = 0;
    for (auto _ : state) {
        binary::ErrorOr<import::Sheet> sheet = import::readSheet(path);
        if (!sheet) {
            state.SkipWithError(qPrintable(sheet.errorMessage()));
            return;
        }
        binary::ErrorOr<QList<import::Question>> questions = import::questionsOf(*sheet);
        if (!questions) {
            state.SkipWithError(qPrintable(questions.errorMessage()));
            return;
        }
        cards = questions->size();
        benchmark::DoNotOptimize(cards);
    }
    state.counters["cards"] = double(cards);
    state.counters["cards/s"] = benchmark::Counter(double(cards), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ImportDeck(benchmark::State &state) { importFile(state, "big.apkg"); }
void BM_ImportSpreadsheet(benchmark::State &state) { importFile(state, "big.csv"); }

BENCHMARK(BM_ImportDeck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportSpreadsheet)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!dir.isValid() || python.isEmpty()) {
        std::fprintf(stderr, "bench_import needs python3 to write its files\n");
        return 1;
    }
    QProcess process;
    process.start(python, {QStringLiteral(FIXTURE_SCRIPT), dir.path(), QString::number(Notes)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "make_fixtures.py failed: %s\n", process.readAllStandardError().constData());
        return 1;
    }
    fixtures = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
