// Speed of the question bank: re-reading a 40-question section through the
// data control (what a section button does), and opening the bank and
// reading a section from nothing (what the quiz window does when it starts).

#include "jet/datacontrol.h"
#include "jet/jet4writer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Writes a password-protected Jet 4 bank of four sections with 40 rows each into a temporary
// folder, then times reading it back through jet::DataControl in two ways. refreshSection sets up
// one control once, with database name, a connect string carrying the same password the bank was
// written with, and record source FlashC, and then times repeated Refresh calls on it.
// openAndReadSection builds and sets up a new control in every iteration, so each timing also
// includes opening the file. Both benchmarks report five repetitions as aggregates only.
const QString Password = QStringLiteral("Lumacore-1.8!");

// A bank shaped like the demo bank: four sections of 40 questions with
// questions and answers of a few hundred characters.
QString makeBank(const QTemporaryDir &dir)
{
    QList<jet::TableDefinition> tables;
    for (const char *name : {"FlashA", "FlashB", "FlashC", "FlashD"}) {
        jet::TableDefinition table;
        table.name = QString::fromLatin1(name);
        table.columns = {{QStringLiteral("ID"), jet::ColumnType::LongInteger},
                         {QStringLiteral("Question"), jet::ColumnType::Memo},
                         {QStringLiteral("Answer"), jet::ColumnType::Memo}};
        for (int id = 1; id <= 40; ++id) {
            table.rows.append({id,
                               QStringLiteral("Question %1: which rule of the rule set decides? ").arg(id).repeated(4),
                               QStringLiteral("Answer %1: the first rule that matches. ").arg(id).repeated(3)});
        }
        tables.append(table);
    }
    const QString path = dir.filePath(QStringLiteral("bank.mdb"));
    const jet::Status status = jet::writeJet4Database(path, tables, Password);
    if (!status)
        qFatal("Cannot write the benchmark bank: %s", qPrintable(status.errorMessage()));
    return path;
}

void refreshSection(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString bank = makeBank(dir);
    jet::DataControl control;
    QObject context;
    QString shown;
    // The receiver only stores the text in shown; shown and context both live until the function
    // returns, as long as the control does.
    control.bind(QStringLiteral("Question"), &context, [&shown](const QString &text) { shown = text; });
    control.setDatabaseName(bank);
    control.setConnect(";pwd=" + Password);
    control.setRecordSource(QStringLiteral("FlashC"));
    // An untimed first Refresh checks that the section can be read at all, so a broken bank
    // reports an error instead of figures.
    if (!control.Refresh())
        state.SkipWithError("Refresh failed");
    for (auto _ : state) {
        const jet::Status status = control.Refresh();
        benchmark::DoNotOptimize(status.hasValue());
    }
    // Expected to be 40, the number of rows makeBank writes into each section.
    state.counters["rows"] = control.Recordset().RecordCount();
}
BENCHMARK(refreshSection)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void openAndReadSection(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString bank = makeBank(dir);
    for (auto _ : state) {
        // Constructed inside the loop, so every iteration pays for a new control as well as for
        // reading FlashA.
        jet::DataControl control;
        control.setDatabaseName(bank);
        control.setConnect(";pwd=" + Password);
        control.setRecordSource(QStringLiteral("FlashA"));
        const jet::Status status = control.Refresh();
        if (!status)
            state.SkipWithError("Refresh failed");
        benchmark::DoNotOptimize(control.Recordset().RecordCount());
    }
}
BENCHMARK(openAndReadSection)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
