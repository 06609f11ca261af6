// The review schedule against values worked out by hand from the published
// formulas and default weights.
#include "progress/scheduler.h"

#include <QTest>

using progress::Grade;
using progress::MemoryState;
using progress::Scheduler;

// Registers Grade with Qt's meta-type system so it can be a data column and come back out of
// QFETCH. Without it, addColumn<Grade> and QFETCH(Grade, …) would not compile.
Q_DECLARE_METATYPE(Grade)

namespace {

// One review after the first: the grade and the days since the one before.
struct Step
{
    Grade grade;
    // Fractional days are allowed: a row below uses 0.25, which is six hours after the review
    // before.
    double elapsedDays;
};

} // namespace

// QList<Step> needs its own registration to serve as a column type, even though Step is only a
// plain pair of fields.
Q_DECLARE_METATYPE(QList<Step>)

class TestScheduler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstReview_data();
    void firstReview();
    void reviews_data();
    void reviews();
    void curveAndInterval();
    void laterRecallGrowsMore();
    void missesNeverLeaveAMemorySteadier();
    void difficultyStaysInRange();
};

// Each row gives the state after a single first review at the default weights. Stability is in
// days. QCOMPARE checks doubles with Qt's relative fuzzy compare, so these must agree to about
// twelve significant digits, not only to the digits one would round to.
void TestScheduler::firstReview_data()
{
    QTest::addColumn<Grade>("grade");
    QTest::addColumn<double>("stability");
    QTest::addColumn<double>("difficulty");
    // Across the four rows, stability rises and difficulty falls as the grade improves. For
    // example, Again gives 0.40255 days and 7.1949, while Easy gives 15.69105 days and 3.2245.
    QTest::newRow("again") << Grade::Again << 0.40255 << 7.1949;
    QTest::newRow("hard") << Grade::Hard << 1.18385 << 6.488305268471453;
    QTest::newRow("good") << Grade::Good << 3.173 << 5.282434422319005;
    QTest::newRow("easy") << Grade::Easy << 15.69105 << 3.2245015893713678;
}

void TestScheduler::firstReview()
{
    QFETCH(Grade, grade);
    QFETCH(double, stability);
    QFETCH(double, difficulty);
    // A fresh default Scheduler is built for each row, so nothing carries over from one grade to
    // the next.
    const MemoryState state = Scheduler().first(grade);
    QCOMPARE(state.stability, stability);
    QCOMPARE(state.difficulty, difficulty);
}

// The first grade seeds the state, then each Step is applied in list order. The expected values
// are the state after the last step.
void TestScheduler::reviews_data()
{
    QTest::addColumn<Grade>("first");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<double>("stability");
    QTest::addColumn<double>("difficulty");
    QTest::newRow("knew it, knew it 3 days on")
        << Grade::Good << QList<Step>{{Grade::Good, 3}} << 10.73892584613159 << 5.272967931287446;
    // A miss ten days after a good first review drops stability from 3.173 to about 1.47 and
    // raises difficulty from about 5.28 to about 8.18.
    QTest::newRow("knew it, missed it 10 days on")
        << Grade::Good << QList<Step>{{Grade::Again, 10}} << 1.4717624124106872 << 8.180332251287444;
    QTest::newRow("missed it, knew it the same day")
        << Grade::Again << QList<Step>{{Grade::Good, 0.25}} << 0.5666983024925972 << 7.176636167311107;
    QTest::newRow("knew it three times")
        << Grade::Good << QList<Step>{{Grade::Good, 3}, {Grade::Good, 10}} << 32.6152222948248 << 5.263544986114632;
    // Difficulty here lands exactly on 10.0, so the clamp at the top of its range is hit and
    // QCOMPARE needs no tolerance.
    QTest::newRow("missed, knew, missed: difficulty at its top")
        << Grade::Again << QList<Step>{{Grade::Good, 1}, {Grade::Again, 5}} << 1.0043773633704103 << 10.0;
}

void TestScheduler::reviews()
{
    QFETCH(Grade, first);
    QFETCH(QList<Step>, steps);
    QFETCH(double, stability);
    QFETCH(double, difficulty);
    // One const scheduler serves every step, so first and next must be callable on a const object.
    const Scheduler scheduler;
    MemoryState state = scheduler.first(first);
    // Each next takes the state the step before returned, so the rows check the whole chain and
    // not single steps in isolation.
    for (const Step &step : steps)
        state = scheduler.next(state, step.elapsedDays, step.grade);
    QCOMPARE(state.stability, stability);
    QCOMPARE(state.difficulty, difficulty);
}

void TestScheduler::curveAndInterval()
{
    const Scheduler scheduler;
    // Stability is the time to fall to 90 %, so at 90 % the interval is it.
    QCOMPARE(scheduler.retrievability(3.173, 3.173), 0.9);
    QCOMPARE(scheduler.intervalDays(3.173), 3.173);
    // No time elapsed means full recall, exactly 1.0.
    QCOMPARE(scheduler.retrievability(0, 3.173), 1.0);
    // Ten days against a stability of 3.173 falls well below the 0.9 reached at 3.173 days, to
    // about 0.758.
    QCOMPARE(scheduler.retrievability(10, 3.173), 0.7582588166545682);
    // Asking for less recall waits longer.
    QCOMPARE(Scheduler(0.8).intervalDays(3.173), 7.608937499999998);
    // An absurd stability still yields no interval past the scheduler's cap.
    QCOMPARE(scheduler.intervalDays(1e9), Scheduler::MaximumIntervalDays);
}

void TestScheduler::laterRecallGrowsMore()
{
    const Scheduler scheduler;
    // Every call below starts from this same first state rather than chaining, so only the elapsed
    // days differ between them.
    const MemoryState known = scheduler.first(Grade::Good);
    // Starting from the first stability also checks that even one day's successful recall raises
    // it.
    double previous = known.stability;
    for (const double days : {1.0, 3.0, 10.0, 30.0}) {
        const double stability = scheduler.next(known, days, Grade::Good).stability;
        QVERIFY2(stability > previous, qPrintable(QStringLiteral("after %1 days").arg(days)));
        previous = stability;
    }
}

// Sixteen pairs of stability and elapsed days, each starting from difficulty 5.0, must all end
// with lower stability and higher difficulty after a miss.
void TestScheduler::missesNeverLeaveAMemorySteadier()
{
    const Scheduler scheduler;
    for (const double stability : {0.5, 3.0, 30.0, 300.0}) {
        for (const double days : {0.0, 1.0, 10.0, 1000.0}) {
            const MemoryState after = scheduler.next({stability, 5.0}, days, Grade::Again);
            QVERIFY(after.stability < stability);
            // A miss never drives stability below 0.01 days, even from 0.5 days after 1000 days
            // away.
            QVERIFY(after.stability >= 0.01);
            QVERIFY(after.difficulty > 5.0);
        }
    }
}

// Fifty misses two days apart push difficulty to its ceiling of exactly 10.0. Two hundred easy
// reviews must then not take it below 1.0 or let stability exceed the interval cap.
void TestScheduler::difficultyStaysInRange()
{
    const Scheduler scheduler;
    MemoryState state = scheduler.first(Grade::Again);
    for (int i = 0; i < 50; ++i)
        state = scheduler.next(state, 2, Grade::Again);
    QCOMPARE(state.difficulty, 10.0);
    for (int i = 0; i < 200; ++i)
        state = scheduler.next(state, 2, Grade::Easy);
    QVERIFY(state.difficulty >= 1.0);
    QVERIFY(state.stability <= Scheduler::MaximumIntervalDays);
}

// No QApplication is created because the scheduler is pure arithmetic with no widgets or events.
QTEST_APPLESS_MAIN(TestScheduler)
#include "tst_scheduler.moc"
