// The learner's record: recording one mark, and opening a record of 100,000
// marks and choosing a section's drill order from it, as the quiz does when
// the learner asks for a drill.
#include "progress/record.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString Bank = QStringLiteral("Vantreldemo.mdb");
const QStringList Sections = {QStringLiteral("FlashA"), QStringLiteral("FlashB"), QStringLiteral("FlashC"),
                              QStringLiteral("FlashD")};
constexpr int QuestionsASection = 40;
constexpr int FullRecordMarks = 100000;

QList<progress::Card> sectionCards(const QString &section)
{
    QList<progress::Card> cards;
    for (int id = 1; id <= QuestionsASection; ++id)
        cards.append({id, progress::fingerprint(QStringLiteral("%1 question %2").arg(section).arg(id))});
    return cards;
}

// A clock that moves five minutes at every reading: a learner who marks a
// question every five minutes, day and night, for almost a year.
struct SteppingClock
{
    QDateTime now = QDateTime(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    progress::Clock clock()
    {
        return [this] {
            now = now.addSecs(300);
            return now;
        };
    }
};

// A record in a folder of its own holding `marks` marks over the four sections,
// about one in five of them missed.
struct FilledRecord
{
    QTemporaryDir folder;
    QString path;
    SteppingClock clock;

    explicit FilledRecord(int marks)
    {
        path = QDir(folder.path()).filePath(QStringLiteral("progress.sqlite"));
        auto opened = progress::Record::open(path, clock.clock());
        if (opened.isError())
            qFatal("%s", qPrintable(opened.error().message()));
        QList<QList<progress::Card>> cards;
        for (const QString &section : Sections)
            cards.append(sectionCards(section));
        for (int n = 0; n < marks; ++n) {
            const int section = n % Sections.size();
            const progress::Card &card = cards[section][(n / Sections.size()) % QuestionsASection];
            if (opened->record->mark(Bank, Sections[section], card, n % 5 ? progress::Grade::Good : progress::Grade::Again)
                    .isError())
                qFatal("cannot fill the record");
        }
    }
};

FilledRecord &fullRecord()
{
    static FilledRecord record(FullRecordMarks);
    return record;
}

void BM_MarkAQuestion(benchmark::State &state)
{
    FilledRecord &filled = fullRecord();
    auto opened = progress::Record::open(filled.path, filled.clock.clock());
    const QList<progress::Card> cards = sectionCards(Sections[0]);
    int n = 0;
    for (auto _ : state) {
        auto marked = opened->record->mark(Bank, Sections[0], cards[n++ % QuestionsASection],
                                           n % 5 ? progress::Grade::Good : progress::Grade::Again);
        benchmark::DoNotOptimize(marked);
    }
}
BENCHMARK(BM_MarkAQuestion)->Unit(benchmark::kMillisecond);

void BM_OpenAndChooseDrill(benchmark::State &state)
{
    FilledRecord &filled = fullRecord();
    const QList<progress::Card> cards = sectionCards(Sections[1]);
    qint64 reviews = 0;
    qsizetype drill = 0;
    for (auto _ : state) {
        auto opened = progress::Record::open(filled.path, filled.clock.clock());
        auto order = opened->record->drillOrder(Bank, Sections[1], cards);
        drill = order->size();
        benchmark::DoNotOptimize(order);
        state.PauseTiming();
        reviews = opened->record->reviewCount().value();
        state.ResumeTiming();
    }
    state.counters["reviews"] = double(reviews);
    state.counters["drill"] = double(drill);
}
BENCHMARK(BM_OpenAndChooseDrill)->Unit(benchmark::kMillisecond);

// The progress window: reviews a day over four weeks, and the counts of all
// four sections.
void BM_ProgressWindowFigures(benchmark::State &state)
{
    FilledRecord &filled = fullRecord();
    auto opened = progress::Record::open(filled.path, filled.clock.clock());
    for (auto _ : state) {
        auto perDay = opened->record->reviewsPerDay(Bank, 28, QTimeZone::utc());
        benchmark::DoNotOptimize(perDay);
        for (const QString &section : Sections) {
            auto counts = opened->record->counts(Bank, section, sectionCards(section));
            benchmark::DoNotOptimize(counts);
        }
    }
}
BENCHMARK(BM_ProgressWindowFigures)->Unit(benchmark::kMillisecond);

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
