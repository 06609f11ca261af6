// The learner's record on a fixed clock, and how it stands up to programs
// killed while writing, two programs at once, damaged files and folders that
// cannot be written.
#include "progress/record.h"
#include "progress/recorder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using progress::Card;
using progress::Grade;
using progress::Record;

namespace {

// Bank and section names passed with every mark; progress is kept apart for each bank and section
// pair.
const QString Bank = QStringLiteral("bank");
const QString SectionA = QStringLiteral("FlashA");
const QString SectionB = QStringLiteral("FlashB");
// Every test clock starts here, in UTC, because init resets m_clock to a new FixedClock.
const QDateTime Start(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// The card is its id plus a fingerprint of its text, by default "question N", the same text the
// helper program uses. So cards marked by the helper match cards read here, while the same id with
// other text is a different card to the record.
Card cardOf(int id, const QString &text = {})
{
    return {id, progress::fingerprint(text.isEmpty() ? QStringLiteral("question %1").arg(id) : text)};
}

// Cards 1 to size in order; a size of 0 gives an empty list.
QList<Card> section(int size)
{
    QList<Card> cards;
    for (int id = 1; id <= size; ++id)
        cards << cardOf(id);
    return cards;
}

// A clock the test moves by hand.
struct FixedClock
{
    QDateTime now = Start;
    // The lambda captures this rather than a copy of now, so the record reads the current time on
    // every call and advanceDays takes effect at once. init assigns a new value to the same
    // m_clock member, so the captured pointer stays valid for the whole test.
    progress::Clock clock()
    {
        return [this] { return now; };
    }
    // Days become milliseconds, cut to a whole number: 0.01 days gives 864000 ms (14.4 minutes),
    // and 3 days gives 259200000 ms.
    void advanceDays(double days) { now = now.addMSecs(qint64(days * 24 * 3600 * 1000)); }
};

// Runs the helper program to its end and returns what it said.
QStringList runChild(const QStringList &arguments, QProcess *process = nullptr,
                     const QString &program = QStringLiteral(RECORD_CHILD))
{
    // The local process is used when the caller passes none; a caller passes its own to set it up
    // beforehand or to read its exit code afterwards.
    QProcess own;
    QProcess &child = process ? *process : own;
    child.start(program, arguments);
    // Two minutes at most; a timeout yields one line that no caller's check accepts, so the test
    // fails rather than hangs.
    if (!child.waitForFinished(120000))
        return {QStringLiteral("did not finish")};
    // Only standard output is read, split into lines with empty ones dropped; standard error is
    // ignored here.
    return QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Reads lines from a running helper until one starts with prefix.
bool waitForLine(QProcess &child, const QString &prefix, QString *line = nullptr)
{
    // The loop keeps going while lines remain buffered, so lines written just before the helper
    // exits are still seen.
    while (child.state() != QProcess::NotRunning || child.canReadLine()) {
        while (child.canReadLine()) {
            // trimmed drops the line end so that prefixes and whole lines compare cleanly.
            const QString read = QString::fromUtf8(child.readLine()).trimmed();
            if (read.startsWith(prefix)) {
                if (line)
                    *line = read;
                return true;
            }
        }
        // A minute without new output, or the end of the helper, ends the wait.
        if (!child.waitForReadyRead(60000))
            return child.canReadLine() ? true : false;
    }
    // The helper has ended and every line it wrote was read without a match.
    return false;
}

// Asks SQLite whether the file reads whole, through a connection of its own.
QString integrity(const QString &path)
{
    // The connection name keeps this connection apart from the default one and from any a Record
    // holds on the same file.
    QString result;
    {
        // The inner block destroys db and query before removeDatabase, which Qt warns against
        // calling while the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("integrity"));
        db.setDatabaseName(path);
        // The driver's error text stands in for "ok", so a caller comparing with "ok" fails and
        // shows why.
        if (!db.open())
            return db.lastError().text();
        QSqlQuery query(db);
        // integrity_check answers "ok" for a whole file, otherwise its first problem; a failed
        // query yields the query error instead.
        result = query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next() ? query.value(0).toString()
                                                                                      : query.lastError().text();
        // Each mark writes its card and its review together or not at all.
        if (result == QLatin1String("ok") && query.exec(QStringLiteral("SELECT (SELECT count(*) FROM review),"
                                                                       " (SELECT coalesce(sum(reviews), 0) FROM card)"))
            && query.next() && query.value(0) != query.value(1))
            result = QStringLiteral("%1 reviews but the cards count %2").arg(query.value(0).toInt()).arg(query.value(1).toInt());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("integrity"));
    return result;
}

} // namespace

// Qt Test runs each private slot as one test and calls init before each of them.
class TestRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test gets a new temporary folder, with no record in it, and a clock back at Start;
    // resetting m_dir removes the previous test's folder.
    void init();

    void markSchedulesTheNextReview();
    void drillOrder();
    void counts();
    void editedQuestionStartsAfresh();
    void banksAndSectionsApart();
    void resetSection();
    void reviewsPerDay();
    void keptAcrossRuns();

    void damagedRecordMovedAside_data();
    void damagedRecordMovedAside();
    void damageFoundInUse();
    void unusablePlaces_data();
    void unusablePlaces();
    void recorderSaysOnce();
    void newerRecordLeftAlone();

    void killedInTheMiddleOfAWrite();
    void killedWhileMarking();
    void twoConnectionsAtOnce();
    void twoProgramsAtOnce();
    void readOnlyFolder_data();
    void readOnlyFolder();
    void fullDisk();

private:
    // Fills a record, then spoils it as damage says; returns the spoilt bytes.
    QByteArray spoilRecord(const QByteArray &damage);
    std::unique_ptr<Record> openRecord(const QString &name = QStringLiteral("progress.sqlite"));
    QString pathOf(const QString &name) const { return QDir(m_dir->path()).filePath(name); }

    // Replaced in every init, so files never carry over between tests.
    std::unique_ptr<QTemporaryDir> m_dir;
    FixedClock m_clock;
};

void TestRecord::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_clock = FixedClock();
}

// Opens with the test clock so marks carry its times. A failure is logged and yields null for the
// caller's QVERIFY; a notice from opening is only logged, so a test that expects none still
// passes.
std::unique_ptr<Record> TestRecord::openRecord(const QString &name)
{
    auto opened = Record::open(pathOf(name), m_clock.clock());
    if (opened.isError()) {
        qWarning() << opened.error().message();
        return nullptr;
    }
    if (!opened->notice.isEmpty())
        qWarning() << opened->notice;
    return std::move(opened->record);
}

void TestRecord::markSchedulesTheNextReview()
{
    auto record = openRecord();
    QVERIFY(record);
    // Before any mark the read succeeds but holds no state.
    QVERIFY(!record->state(Bank, SectionA, cardOf(1)).value());

    auto first = record->mark(Bank, SectionA, cardOf(1), Grade::Good);
    QVERIFY2(first, qPrintable(first.errorMessage()));
    QCOMPARE(first->reviews, 1);
    QCOMPARE(first->lastReview, Start);
    // A first "Knew it" holds for 3.173 days at 90 % recall.
    QCOMPARE(first->due, Start.addMSecs(qRound64(3.173 * 24 * 3600 * 1000)));

    // Three days on, the card is marked a little before its 3.173-day due time.
    m_clock.advanceDays(3);
    auto second = record->mark(Bank, SectionA, cardOf(1), Grade::Good);
    QVERIFY(second);
    QCOMPARE(second->reviews, 2);
    // QCOMPARE compares doubles fuzzily, so the stability must agree to about twelve digits.
    QCOMPARE(second->memory.stability, 10.73892584613159);
    // The next due time lies exactly stability days after the mark.
    QCOMPARE(second->due, m_clock.now.addMSecs(qRound64(10.73892584613159 * 24 * 3600 * 1000)));

    // Twenty days on, well past the ~10.7-day due time, Again counts a lapse and lowers stability.
    m_clock.advanceDays(20);
    auto third = record->mark(Bank, SectionA, cardOf(1), Grade::Again);
    QVERIFY(third);
    QCOMPARE(third->lapses, 1);
    QCOMPARE(third->lastGrade, Grade::Again);
    QVERIFY(third->memory.stability < second->memory.stability);

    // Read back from the stored record, the due time equals what mark returned.
    auto stored = record->state(Bank, SectionA, cardOf(1));
    QVERIFY(stored && stored.value());
    QCOMPARE(stored.value()->due, third->due);
    // One review row per mark: three.
    QCOMPARE(record->reviewCount().value(), 3);
}

void TestRecord::drillOrder()
{
    auto record = openRecord();
    QVERIFY(record);
    const QList<Card> cards = section(8);
    // Day 0: 1 and 2 known, 3 missed; day 1: 4 known, 5 missed; 6 to 8 never seen.
    QVERIFY(record->mark(Bank, SectionA, cards[0], Grade::Good));
    QVERIFY(record->mark(Bank, SectionA, cards[1], Grade::Good));
    QVERIFY(record->mark(Bank, SectionA, cards[2], Grade::Again));
    m_clock.advanceDays(1);
    QVERIFY(record->mark(Bank, SectionA, cards[3], Grade::Good));
    QVERIFY(record->mark(Bank, SectionA, cards[4], Grade::Again));

    // Just after: only the missed ones, the one missed first first.
    m_clock.advanceDays(0.01);
    // At day 1.01 only cards 3 and 5 are due, as misses; 3, missed on day 0, comes first.
    QCOMPARE(record->drillOrder(Bank, SectionA, cards).value(), (QList<int>{3, 5}));

    // Four days from the start, 1 and 2 are due (3.17 days), 4 not yet.
    m_clock.advanceDays(3);
    QCOMPARE(record->drillOrder(Bank, SectionA, cards).value(), (QList<int>{3, 5, 1, 2}));

    // Knowing 3 again takes it out; 2 missed now goes last, being due latest.
    QVERIFY(record->mark(Bank, SectionA, cards[2], Grade::Good));
    QVERIFY(record->mark(Bank, SectionA, cards[1], Grade::Again));
    QCOMPARE(record->drillOrder(Bank, SectionA, cards).value(), (QList<int>{5, 1, 2}));

    // Much later everything seen is due, most overdue first.
    m_clock.advanceDays(100);
    const QList<int> all = record->drillOrder(Bank, SectionA, cards).value();
    QCOMPARE(all.size(), 5);
    QCOMPARE(all.first(), 5);
}

void TestRecord::counts()
{
    auto record = openRecord();
    QVERIFY(record);
    const QList<Card> cards = section(40);
    // Cards 1 to 7 marked Good, 8 to 10 Again; 30 of the 40 are never marked.
    for (int i = 0; i < 10; ++i)
        QVERIFY(record->mark(Bank, SectionA, cards[i], i < 7 ? Grade::Good : Grade::Again));
    auto counts = record->counts(Bank, SectionA, cards);
    QVERIFY(counts);
    QCOMPARE(counts->known, 7);
    QCOMPARE(counts->learning, 3);
    QCOMPARE(counts->fresh, 30);
    QCOMPARE(counts->total(), 40);
    // Once due, a known question is learning again.
    m_clock.advanceDays(4);
    counts = record->counts(Bank, SectionA, cards);
    QCOMPARE(counts->known, 0);
    QCOMPARE(counts->learning, 10);
}

// The fingerprint makes editing a question's text start it afresh; restoring the text finds the
// old progress, so it was kept, not overwritten.
void TestRecord::editedQuestionStartsAfresh()
{
    auto record = openRecord();
    QVERIFY(record);
    QVERIFY(record->mark(Bank, SectionA, cardOf(1, QStringLiteral("What is 2 + 2?")), Grade::Again));
    const QList<Card> edited{cardOf(1, QStringLiteral("What is 2 + 3?"))};
    QCOMPARE(record->counts(Bank, SectionA, edited)->fresh, 1);
    QVERIFY(record->drillOrder(Bank, SectionA, edited)->isEmpty());
    // Put back as it was, the question finds its progress again.
    const QList<Card> restored{cardOf(1, QStringLiteral("What is 2 + 2?"))};
    QCOMPARE(record->drillOrder(Bank, SectionA, restored).value(), QList<int>{1});
}

// Each pair of bank and section sees only its own marks.
void TestRecord::banksAndSectionsApart()
{
    auto record = openRecord();
    QVERIFY(record);
    QVERIFY(record->mark(Bank, SectionA, cardOf(1), Grade::Again));
    QVERIFY(record->mark(Bank, SectionB, cardOf(2), Grade::Again));
    QVERIFY(record->mark(QStringLiteral("other bank"), SectionA, cardOf(3), Grade::Again));
    QCOMPARE(record->drillOrder(Bank, SectionA, section(40)).value(), QList<int>{1});
    QCOMPARE(record->drillOrder(Bank, SectionB, section(40)).value(), QList<int>{2});
    QCOMPARE(record->drillOrder(QStringLiteral("other bank"), SectionA, section(40)).value(), QList<int>{3});
}

// Five misses in each of A and B; resetting A removes A's reviews and leaves B's, so the total
// drops from 10 to 5 and A disappears from the per-day table.
void TestRecord::resetSection()
{
    auto record = openRecord();
    QVERIFY(record);
    for (int id = 1; id <= 5; ++id) {
        QVERIFY(record->mark(Bank, SectionA, cardOf(id), Grade::Again));
        QVERIFY(record->mark(Bank, SectionB, cardOf(id), Grade::Again));
    }
    QVERIFY(record->resetSection(Bank, SectionA));
    QCOMPARE(record->counts(Bank, SectionA, section(40))->fresh, 40);
    QCOMPARE(record->counts(Bank, SectionB, section(40))->learning, 5);
    QCOMPARE(record->reviewCount().value(), 5);
    QVERIFY(!record->reviewsPerDay(Bank, 7, QTimeZone::utc())->contains(SectionA));
}

// Days run oldest first, and the last is today. Now is the fifth day, 08:00 UTC, so four days
// cover days two to five: A gets {3, 0, 2, 0}, B gets {0, 0, 1, 0}; two days cover only days four
// and five: {2, 0}.
void TestRecord::reviewsPerDay()
{
    auto record = openRecord();
    QVERIFY(record);
    // Three marks on the first day, none on the second, two on the third in A;
    // one on the third in B. Times near midnight land on their own day.
    m_clock.now = QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC);
    QVERIFY(record->mark(Bank, SectionA, cardOf(1), Grade::Good));
    m_clock.now = QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59), Qt::UTC);
    QVERIFY(record->mark(Bank, SectionA, cardOf(2), Grade::Good));
    QVERIFY(record->mark(Bank, SectionA, cardOf(3), Grade::Again));
    m_clock.now = QDateTime(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
    QVERIFY(record->mark(Bank, SectionA, cardOf(3), Grade::Good));
    QVERIFY(record->mark(Bank, SectionA, cardOf(4), Grade::Good));
    QVERIFY(record->mark(Bank, SectionB, cardOf(1), Grade::Good));
    // Marks older than the days asked for are left out.
    m_clock.now = QDateTime(QDate(2026, 3, 5), QTime(8, 0), Qt::UTC);
    auto perDay = record->reviewsPerDay(Bank, 4, QTimeZone::utc());
    QVERIFY(perDay);
    QCOMPARE(perDay->value(SectionA), (QList<int>{3, 0, 2, 0}));
    QCOMPARE(perDay->value(SectionB), (QList<int>{0, 0, 1, 0}));
    QCOMPARE(record->reviewsPerDay(Bank, 2, QTimeZone::utc())->value(SectionA), (QList<int>{2, 0}));
    // In a zone three hours ahead the late mark of the first day is the next day's.
    const QTimeZone ahead(3 * 3600);
    // At UTC+3, 00:00 stays on the first day (03:00), but the two marks at 23:59:59 move to the
    // second (02:59:59); noon becomes 15:00 on the same day. Hence {1, 2, 2, 0}.
    QCOMPARE(record->reviewsPerDay(Bank, 4, ahead)->value(SectionA), (QList<int>{1, 2, 2, 0}));
}

// The first record is destroyed at the end of its block, so the second open reads what was written
// to the file.
void TestRecord::keptAcrossRuns()
{
    {
        auto record = openRecord();
        QVERIFY(record);
        QVERIFY(record->mark(Bank, SectionA, cardOf(7), Grade::Again));
    }
    m_clock.advanceDays(1);
    auto record = openRecord();
    QVERIFY(record);
    QCOMPARE(record->drillOrder(Bank, SectionA, section(40)).value(), QList<int>{7});
    QCOMPARE(integrity(pathOf(QStringLiteral("progress.sqlite"))), QStringLiteral("ok"));
}

// Every failure returns empty bytes, which the callers reject.
QByteArray TestRecord::spoilRecord(const QByteArray &damage)
{
    const QString path = pathOf(QStringLiteral("progress.sqlite"));
    {
        auto record = openRecord();
        if (!record)
            return {};
        // 400 marks make the file larger than 8192 bytes, which the size check below requires.
        for (int n = 0; n < 400; ++n) {
            if (!record->mark(Bank, SectionA, cardOf(n % 40 + 1), Grade::Good))
                return {};
        }
    }
    {
        // Fold the log into the file so the damage is all in one place.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fold"));
        db.setDatabaseName(path);
        if (!db.open())
            return {};
        // TRUNCATE copies the log into the main file and empties the log; switching to DELETE then
        // stops a new log being made, so the main file alone holds the data.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fold"));
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return {};
    QByteArray bytes = file.readAll();
    // Ensures the zero case keeps its first and last 4096 bytes and still has a middle to zero.
    if (bytes.size() <= 8192)
        return {};
    // A 40960-byte file becomes: all 'x'; 20580 bytes; 4096 bytes, then 32768 zeros, then 4096; or
    // only the first 100 bytes, the size of SQLite's header. Any other damage word leaves the
    // bytes as they were.
    if (damage == "garbage")
        bytes = QByteArray(bytes.size(), 'x');
    else if (damage == "truncate")
        bytes.truncate(bytes.size() / 2 + 100);
    else if (damage == "zero")
        bytes.replace(4096, bytes.size() - 8192, QByteArray(bytes.size() - 8192, '\0'));
    else if (damage == "header")
        bytes.truncate(100);
    // The file is emptied, then rewritten in full, so a shorter result really shortens it.
    if (!file.resize(0) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    return bytes;
}


void TestRecord::damagedRecordMovedAside_data()
{
    QTest::addColumn<QByteArray>("damage"); // how the file is spoilt
    QTest::newRow("not a database") << QByteArray("garbage");
    QTest::newRow("cut short") << QByteArray("truncate");
    QTest::newRow("pages zeroed") << QByteArray("zero");
    QTest::newRow("header only") << QByteArray("header");
}

void TestRecord::damagedRecordMovedAside()
{
    QFETCH(QByteArray, damage);
    const QString path = pathOf(QStringLiteral("progress.sqlite"));
    const QByteArray bytes = spoilRecord(damage);
    QVERIFY(!bytes.isEmpty());

    // With a full check, opening still succeeds: the spoilt file goes aside as
    // progress.sqlite.damaged-*, a notice names it in native form, and a new empty record takes
    // its place.
    auto opened = Record::open(path, m_clock.clock(), Record::Check::Full);
    QVERIFY2(opened, qPrintable(opened.errorMessage()));
    QVERIFY(!opened->notice.isEmpty());
    const QStringList aside = QDir(m_dir->path()).entryList({QStringLiteral("progress.sqlite.damaged-*")});
    QCOMPARE(aside.size(), 1);
    QVERIFY(opened->notice.contains(QDir::toNativeSeparators(pathOf(aside.first()))));
    QFile moved(pathOf(aside.first()));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    // The moved file is byte for byte what spoilRecord wrote.
    QCOMPARE(moved.readAll(), bytes);
    // The new record starts empty and works.
    Record &record = *opened->record;
    QCOMPARE(record.reviewCount().value(), 0);
    QVERIFY(record.mark(Bank, SectionA, cardOf(1), Grade::Good));
    QCOMPARE(integrity(path), QStringLiteral("ok"));
}

void TestRecord::damageFoundInUse()
{
    // Unlike damagedRecordMovedAside, Recorder::open is given no check level here; only the end
    // state is held.
    QVERIFY(!spoilRecord("zero").isEmpty());
    // However deep the damage, the learner hears of it once and goes on
    // recording in a new record.
    progress::Recorder recorder;
    QSignalSpy messages(&recorder, &progress::Recorder::message);
    recorder.open(pathOf(QStringLiteral("progress.sqlite")), m_clock.clock());
    for (int id = 1; id <= 3; ++id)
        QVERIFY(recorder.mark(Bank, SectionA, cardOf(id), Grade::Good));
    QVERIFY(recorder.isRecording());
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().first().toString().contains(QStringLiteral("moved")));
    // record() gives the new record, holding only the three new marks.
    QCOMPARE(recorder.record()->reviewCount().value(), 3);
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("progress.sqlite.damaged-*")}).size(), 1);
}

void TestRecord::unusablePlaces_data()
{
    QTest::addColumn<QString>("layout"); // what stands where the record would go
    QTest::newRow("folder under a file") << QStringLiteral("file/progress.sqlite");
    QTest::newRow("a folder in the record's place") << QStringLiteral("folder");
}

void TestRecord::unusablePlaces()
{
    QFETCH(QString, layout);
    // Both the plain file and the folder exist in every row; the layout picks which one blocks the
    // record.
    QFile blocker(pathOf(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    // One path's parent folder is a plain file; the other path is a folder itself.
    auto opened = Record::open(pathOf(layout), m_clock.clock());
    QVERIFY(opened.isError());
    QVERIFY(!opened.errorMessage().isEmpty());
    // Nothing was moved aside: what stood there was not a damaged record.
    QVERIFY(QDir(m_dir->path()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
}

void TestRecord::recorderSaysOnce()
{
    QFile blocker(pathOf(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    progress::Recorder recorder;
    QSignalSpy messages(&recorder, &progress::Recorder::message);
    // The parent of this path is a plain file, so the record cannot be made.
    recorder.open(pathOf(QStringLiteral("file/progress.sqlite")), m_clock.clock());
    QVERIFY(!recorder.isRecording());
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().first().toString().contains(QStringLiteral("cannot be recorded")));
    // Later calls fail without any further message: the learner is told once.
    for (int id = 1; id <= 3; ++id)
        QVERIFY(!recorder.mark(Bank, SectionA, cardOf(id), Grade::Good));
    QVERIFY(!recorder.drillOrder(Bank, SectionA, section(40)));
    QCOMPARE(messages.size(), 1);
}

void TestRecord::newerRecordLeftAlone()
{
    const QString path = pathOf(QStringLiteral("progress.sqlite"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        // A plain connection writes a user_version high enough that the open must fail with a
        // message mentioning "newer".
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version=99")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    auto opened = Record::open(path, m_clock.clock());
    QVERIFY(opened.isError());
    QVERIFY(opened.errorMessage().contains(QStringLiteral("newer")));
    // A newer record is refused and left where it is, not treated as damage.
    QVERIFY(QDir(m_dir->path()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
}

void TestRecord::killedInTheMiddleOfAWrite()
{
    const QString path = pathOf(QStringLiteral("progress.sqlite"));
    QProcess child;
    // The helper commits five marks, prints "committed", then holds an open write of 20000 rows,
    // prints "writing" and blocks reading its input.
    child.start(QStringLiteral(RECORD_CHILD), {QStringLiteral("hold-transaction"), path});
    // The two lines are awaited in order; on failure the helper's error output shows in the
    // message.
    QVERIFY2(waitForLine(child, QStringLiteral("committed")), qPrintable(child.readAllStandardError()));
    QVERIFY2(waitForLine(child, QStringLiteral("writing")), qPrintable(child.readAllStandardError()));
    child.kill();
    QVERIFY(child.waitForFinished(60000));

    // The kill drops the uncommitted write: the file is whole, holds just the five marks, and a
    // further mark goes through.
    QCOMPARE(integrity(path), QStringLiteral("ok"));
    auto record = openRecord();
    QVERIFY(record);
    // The five committed marks are there; none of the 20000 half-written ones.
    QCOMPARE(record->reviewCount().value(), 5);
    QVERIFY(record->mark(Bank, QStringLiteral("FlashA"), cardOf(6), Grade::Good));
    QCOMPARE(record->reviewCount().value(), 6);
}

void TestRecord::killedWhileMarking()
{
    const QString path = pathOf(QStringLiteral("progress.sqlite"));
    QProcess child;
    child.start(QStringLiteral(RECORD_CHILD), {QStringLiteral("mark-forever"), path});
    // "marked 300" is printed only after the 300th mark returned, so at least 300 are committed;
    // the kill may fall at any later point.
    QVERIFY2(waitForLine(child, QStringLiteral("marked 300")), qPrintable(child.readAllStandardError()));
    child.kill();
    QVERIFY(child.waitForFinished(60000));
    // Wherever the kill fell, every mark is whole: its card and its review.
    QCOMPARE(integrity(path), QStringLiteral("ok"));
    auto record = openRecord();
    QVERIFY(record);
    QVERIFY(record->reviewCount().value() >= 300);
}

void TestRecord::twoConnectionsAtOnce()
{
    // Two Records on the same file in one process, marking in turns.
    auto first = openRecord();
    auto second = openRecord();
    QVERIFY(first && second);
    for (int n = 0; n < 100; ++n) {
        QVERIFY(first->mark(Bank, SectionA, cardOf(n % 10 + 1), Grade::Good));
        QVERIFY(second->mark(Bank, SectionA, cardOf(n % 10 + 1), Grade::Again));
    }
    QCOMPARE(first->reviewCount().value(), 200);
    // Card 1 is marked at n = 0, 10, ..., 90 by each connection: 10 + 10 = 20, and the second
    // connection sees the first's marks.
    QCOMPARE(second->state(Bank, SectionA, cardOf(1)).value()->reviews, 20);
    QCOMPARE(integrity(pathOf(QStringLiteral("progress.sqlite"))), QStringLiteral("ok"));
}

void TestRecord::twoProgramsAtOnce()
{
    const QString path = pathOf(QStringLiteral("progress.sqlite"));
    // The temporary record is destroyed at once; it only makes the file.
    QVERIFY(openRecord()); // made before both start, so neither makes it
    // 320 marks over questions 1 to 40.
    constexpr int Marks = 320; // eight marks of each question a program
    QProcess one;
    QProcess two;
    // Both helpers mark section A while this program marks section B.
    one.start(QStringLiteral(RECORD_CHILD), {QStringLiteral("mark"), path, QString::number(Marks), SectionA});
    two.start(QStringLiteral(RECORD_CHILD), {QStringLiteral("mark"), path, QString::number(Marks), SectionA});
    // This program marks too, while both of them do.
    auto record = openRecord();
    QVERIFY(record);
    for (int n = 0; n < Marks; ++n)
        QVERIFY(record->mark(Bank, SectionB, cardOf(n % 40 + 1), Grade::Good));
    for (QProcess *child : {&one, &two}) {
        QVERIFY(child->waitForFinished(120000));
        // A helper prints only "done" when every mark succeeded; any failed mark prints an error
        // and fails this check.
        QCOMPARE(QString::fromUtf8(child->readAllStandardOutput()).trimmed(), QStringLiteral("done"));
    }
    // 320 from each helper and 320 here: 960.
    QCOMPARE(record->reviewCount().value(), 3 * Marks);
    // Each helper marks card 1 eight times in A: 16 = 2 * 320 / 40.
    QCOMPARE(record->state(Bank, SectionA, cardOf(1)).value()->reviews, 2 * Marks / 40);
    QCOMPARE(integrity(path), QStringLiteral("ok"));
}

void TestRecord::readOnlyFolder_data()
{
    QTest::addColumn<bool>("withRecord"); // whether a record lies there already
    QTest::newRow("no record yet") << false;
    QTest::newRow("a record from before") << true;
}

void TestRecord::readOnlyFolder()
{
#ifndef Q_OS_UNIX
    QSKIP("folder permissions are tested on Unix");
#else
    QFETCH(bool, withRecord);
    const QString folder = pathOf(QStringLiteral("data"));
    const QString path = folder + QStringLiteral("/progress.sqlite");
    // With a record, Record::open must make the data folder itself; without one, the test makes
    // the empty folder.
    if (withRecord) {
        // opened goes out of scope at the end of this block, so the record is closed before its
        // bytes are read.
        auto opened = Record::open(path, m_clock.clock());
        QVERIFY(opened);
        QVERIFY(opened->record->mark(Bank, SectionA, cardOf(1), Grade::Again));
    } else {
        QVERIFY(QDir().mkpath(folder));
    }
    QByteArray before;
    if (withRecord) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        before = file.readAll();
    }
    // Readable by all, writable by none: a user's data folder on read-only media.
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther;
    // The temporary folder keeps owner write so the test can restore and remove the tree
    // afterwards.
    QVERIFY(QFile::setPermissions(m_dir->path(), readOnly | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions(folder, readOnly));
    if (withRecord)
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    QProcess child;
    QString program = QStringLiteral(RECORD_CHILD);
    QTemporaryDir helperDir;
    // Root writes anywhere; the helper then runs as nobody, like a user would.
    // Nobody may not reach the build (a checkout under /root is closed to
    // others), so the helper runs from a copy that everyone can read.
    if (geteuid() == 0) {
        QVERIFY(helperDir.isValid());
        program = helperDir.filePath(QStringLiteral("record_child"));
        QVERIFY(QFile::copy(QStringLiteral(RECORD_CHILD), program));
        const auto everyone = readOnly | QFile::WriteOwner;
        QVERIFY(QFile::setPermissions(helperDir.path(), everyone));
        QVERIFY(QFile::setPermissions(program, everyone));
        // Runs in the child before the helper starts. The group is dropped before the user because
        // once the user is no longer root the group can no longer change. Exit code 3 on failure
        // fails the exit code check below.
        child.setChildProcessModifier([] {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
        });
    }
    const QStringList said =
        runChild({QStringLiteral("recorder"), path, QStringLiteral("5"), QStringLiteral("0")}, &child, program);
    // Write permission is restored before any check can end the test early, so the temporary
    // folder can still be removed; for a path with no file, the call simply fails.
    QFile::setPermissions(folder, readOnly | QFile::WriteOwner);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY2(said.contains(QStringLiteral("recorded 0")), qPrintable(said.join(u'\n')));
    QVERIFY(said.contains(QStringLiteral("recording 0")));
    QVERIFY(said.contains(QStringLiteral("messages 1")));
    // The helper prints its message lines last, so the last line is the recorder's message.
    QVERIFY(said.last().contains(QStringLiteral("cannot be recorded")));
    // Nothing was moved aside or changed.
    QVERIFY(QDir(folder).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
    if (withRecord) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
#endif
}

void TestRecord::fullDisk()
{
#ifndef Q_OS_UNIX
    QSKIP("the file size limit is a Unix one");
#else
    const QString path = pathOf(QStringLiteral("progress.sqlite"));
    // The files may grow by about sixty marks, then no more.
    const QStringList said = runChild({QStringLiteral("recorder"), path, QStringLiteral("2000"), QStringLiteral("65536")});
    QVERIFY2(said.contains(QStringLiteral("recording 0")), qPrintable(said.join(u'\n')));
    QVERIFY(said.contains(QStringLiteral("messages 1")));
    QVERIFY(said.last().contains(QStringLiteral("cannot be recorded")));
    // The first line is "recorded N"; the second word is the number.
    const int recorded = said.first().section(u' ', 1).toInt();
    QVERIFY2(recorded > 0 && recorded < 2000, qPrintable(said.first()));
    // Every mark made before the disk filled is there, and the file is whole.
    QCOMPARE(integrity(path), QStringLiteral("ok"));
    auto record = openRecord();
    QVERIFY(record);
    // Every mark the recorder reported was stored, and failed ones left nothing behind.
    QCOMPARE(record->reviewCount().value(), recorded);
#endif
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestRecord)
#include "tst_record.moc"
