// Reading a deck of 100,000 notes and a spreadsheet of 100,000 rows into
// flash cards: the work behind the import dialog's progress bar; and the
// dialog's whole path, from the deck to a new bank written beside the open one.

#include "import/importer.h"
#include "importui/importjob.h"
#include "jet/jet4writer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>

namespace {

// Handed to the fixture script as its count, so the deck and the spreadsheet it writes are both
// this large.
constexpr int Notes = 100'000;

// Points at the temporary folder that main owns; it is set only once the fixture files and
// current.mdb exist, and the benchmarks dereference it without a check.
QTemporaryDir *fixtures = nullptr;

// The file read into a sheet, or the benchmark stopped with the reason.
std::optional<import::Sheet> readOrSkip(benchmark::State &state, const QString &path)
{
    binary::ErrorOr<import::Sheet> sheet = import::readSheet(path);
    if (!sheet) {
        state.SkipWithError(qPrintable(sheet.errorMessage()));
        return std::nullopt;
    }
    return std::move(sheet).value();
}

// Each iteration times both steps, reading the file and turning its rows into questions; cards
// keeps the count from the last iteration.
void importFile(benchmark::State &state, const char *name)
{
    const QString path = fixtures->filePath(QString::fromLatin1(name));
    qint64 cards = 0;
    for (auto _ : state) {
        std::optional<import::Sheet> sheet = readOrSkip(state, path);
        // readOrSkip has already stopped the benchmark with its reason, so this only leaves.
        if (!sheet)
            return;
        binary::ErrorOr<QList<import::Question>> questions = import::questionsOf(*sheet);
        if (!questions) {
            state.SkipWithError(qPrintable(questions.errorMessage()));
            return;
        }
        cards = questions->size();
        benchmark::DoNotOptimize(cards);
    }
    state.counters["cards"] = double(cards);
    // An iteration-invariant rate is multiplied by the number of iterations and divided by the
    // total time: 100,000 cards at 0.5 s an iteration reads as 200,000 cards/s.
    state.counters["cards/s"] = benchmark::Counter(double(cards), benchmark::Counter::kIsIterationInvariantRate);
}

// The import window's path: the deck read as its preview reads it, then the
// new bank built from the open bank's sections and written whole.
void importIntoBank(benchmark::State &state, const char *name)
{
    const QString path = fixtures->filePath(QString::fromLatin1(name));
    const QString current = fixtures->filePath(QStringLiteral("current.mdb"));
    const QString output = fixtures->filePath(QStringLiteral("imported.mdb"));
    qint64 cards = 0;
    for (auto _ : state) {
        std::optional<import::Sheet> sheet = readOrSkip(state, path);
        if (!sheet)
            return;
        importui::BankImport job;
        job.sheet = std::move(*sheet);
        // The columns the sheet itself picked are used unchanged, as if the user had kept the
        // preview's choice.
        job.questionColumn = job.sheet.questionColumn;
        job.answerColumn = job.sheet.answerColumn;
        job.currentBank = current;
        job.output = output;
        // On success this yields the number of cards written into the new bank.
        const binary::ErrorOr<qsizetype> written = importui::writeImportedBank(job);
        if (!written) {
            state.SkipWithError(qPrintable(written.errorMessage()));
            return;
        }
        cards = *written;
        // The new bank is deleted outside the timed part, so every iteration writes a fresh file
        // and the deletion is not counted.
        state.PauseTiming();
        QFile::remove(output);
        state.ResumeTiming();
    }
    state.counters["cards"] = double(cards);
    state.counters["cards/s"] = benchmark::Counter(double(cards), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ImportDeck(benchmark::State &state) { importFile(state, "big.apkg"); }
void BM_ImportDeckIntoBank(benchmark::State &state) { importIntoBank(state, "big.apkg"); }
void BM_ImportSpreadsheetIntoBank(benchmark::State &state) { importIntoBank(state, "big.csv"); }
void BM_ImportSpreadsheet(benchmark::State &state) { importFile(state, "big.csv"); }

// Wall-clock time is used, so waiting on the disk counts too, and the cards/s rates are based on
// it.
BENCHMARK(BM_ImportDeck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportSpreadsheet)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportDeckIntoBank)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportSpreadsheetIntoBank)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // The folder lives until main returns, which is after every benchmark has run, and is removed
    // along with its files then.
    QTemporaryDir dir;
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!dir.isValid() || python.isEmpty()) {
        std::fprintf(stderr, "bench_import needs python3 to write its files\n");
        return 1;
    }
    QProcess process;
    process.start(python, {QStringLiteral(FIXTURE_SCRIPT), dir.path(), QString::number(Notes)});
    // A timeout of -1 waits as long as the script takes; any nonzero exit stops the run with the
    // script's error output.
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "make_fixtures.py failed: %s\n", process.readAllStandardError().constData());
        return 1;
    }
    // The bank the quiz has open: four sections of the bundled bank's size.
    QList<jet::TableDefinition> sections;
    // Each of the four tables gets 40 rows of ID, Question and Answer, so the open bank holds 160
    // cards.
    for (const char *table : {"FlashA", "FlashB", "FlashC", "FlashD"}) {
        jet::TableDefinition definition;
        definition.name = QString::fromLatin1(table);
        definition.columns = {{QStringLiteral("ID"), jet::ColumnType::LongInteger},
                              {QStringLiteral("Question"), jet::ColumnType::Memo},
                              {QStringLiteral("Answer"), jet::ColumnType::Memo}};
        for (int id = 1; id <= 40; ++id)
            definition.rows.append({id, QStringLiteral("Question %1").arg(id), QStringLiteral("Answer %1").arg(id)});
        sections.append(definition);
    }
    // importIntoBank reads this file as the bank the quiz has open.
    if (const jet::Status written = jet::writeJet4Database(dir.filePath(QStringLiteral("current.mdb")), sections, QString());
        !written) {
        std::fprintf(stderr, "%s\n", qPrintable(written.errorMessage()));
        return 1;
    }
    // Set only after every fixture is written, so no benchmark can find a missing file.
    fixtures = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
