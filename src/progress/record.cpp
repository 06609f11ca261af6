/*
 * Keeps a SQLite record of how each question card was answered, for the scheduler to plan reviews.
 * Record::open checks the file and moves a damaged one aside before starting a new one, creates
 * the schema in write-ahead-log mode, then prepares the statements that mark uses. Each mark runs
 * in one immediate transaction: it finds the card's row, asks the scheduler for the new memory
 * state, then updates or inserts the card and appends a review row. The read methods load a
 * section's stored cards and match them to the current questions by id and text fingerprint, so a
 * question whose text changed counts as new.
 */
#include "progress/record.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace progress {

namespace {

// The layout this program writes, kept in the database's user_version.
constexpr int SchemaVersion = 1;
constexpr qint64 MillisecondsADay = 24 * 60 * 60 * 1000;
// Another instance holds the write lock for well under a millisecond a mark;
// a writer that finds it taken waits this long before it gives up.
constexpr int BusyTimeoutMs = 5000;

// SQLite's primary result codes for a file that is not a sound database.
constexpr int SqliteCorrupt = 11;
constexpr int SqliteNotADatabase = 26;

// Every statement is IF NOT EXISTS, so running them all on each open leaves an existing record as
// it is. A card row is unique per bank, section, question and fingerprint; review rows point at it
// by rowid; all times are milliseconds since the epoch, UTC.
const char *const Schema[] = {
    "CREATE TABLE IF NOT EXISTS card ("
    " card INTEGER PRIMARY KEY,"
    " bank TEXT NOT NULL, section TEXT NOT NULL, question INTEGER NOT NULL, fingerprint TEXT NOT NULL,"
    " stability REAL NOT NULL, difficulty REAL NOT NULL,"
    " last_review INTEGER NOT NULL, due INTEGER NOT NULL, last_grade INTEGER NOT NULL,"
    " reviews INTEGER NOT NULL, lapses INTEGER NOT NULL,"
    " UNIQUE (bank, section, question, fingerprint))",
    "CREATE TABLE IF NOT EXISTS review ("
    " review INTEGER PRIMARY KEY,"
    " card INTEGER NOT NULL REFERENCES card (card),"
    " at INTEGER NOT NULL, grade INTEGER NOT NULL, elapsed_days REAL NOT NULL,"
    " stability REAL NOT NULL, difficulty REAL NOT NULL)",
    "CREATE INDEX IF NOT EXISTS review_by_card ON review (card)",
    "CREATE INDEX IF NOT EXISTS review_by_time ON review (at)",
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
};

// The driver gives the native code as text; an extended code keeps its primary code in the low
// byte, so 267 (0x10B) gives 11. Text that is not a number gives -1, which matches no code.
int primaryCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : -1;
}

// Only these two codes count as damage; a busy, locked or unreadable file fails with its error and
// is never moved aside.
bool isDamage(const QSqlError &error)
{
    const int code = primaryCode(error);
    return code == SqliteCorrupt || code == SqliteNotADatabase;
}

// Prefers SQLite's own text to the driver's, and falls back to a fixed phrase so a message never
// lacks a reason.
QString reason(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    return text.isEmpty() ? QObject::tr("unknown database error") : text;
}

// Stored times are UTC milliseconds; this turns them back into instants.
QDateTime fromMs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Why an attempt to open failed, and whether the file itself is at fault.
struct OpenFailure
{
    binary::Error error;
    // True only when the file's contents are at fault; open moves the file aside in that case
    // alone.
    bool damaged = false;
};

} // namespace

// Every "now" a Record uses comes from the Clock it was given; this one reads the system's UTC
// time.
Clock systemClock()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}

// The SHA-256 of the question's UTF-8 text as 64 hex characters; cards are keyed on it, so an
// edited question starts with no history.
QByteArray fingerprint(const QString &questionText)
{
    return QCryptographicHash::hash(questionText.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// The statements a mark runs, prepared once per record.
class Record::Statements
{
public:
    // All four run on the record's own connection and are prepared once, by prepare.
    explicit Statements(const QSqlDatabase &db) : find(db), insertCard(db), updateCard(db), insertReview(db) {}
    QSqlQuery find;
    QSqlQuery insertCard;
    QSqlQuery updateCard;
    QSqlQuery insertReview;
};

// Only stores the names; the connection was already opened under this name by open.
Record::Record(QString path, QString connection, Clock clock)
    : m_path(std::move(path)), m_connection(std::move(connection)), m_clock(std::move(clock))
{
}

Record::~Record()
{
    // The statements go first and the handle is dropped at the end of its scope, so nothing still
    // uses the connection when removeDatabase unregisters it.
    m_statements.reset();
    {
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase Record::database() const
{
    // Passing false fetches the registered connection without trying to reopen it.
    return QSqlDatabase::database(m_connection, false);
}

binary::Error Record::failure(const QSqlError &error) const
{
    // Every error from a record names its file with the platform's separators.
    return binary::Error::plain(QDir::toNativeSeparators(m_path), reason(error));
}

namespace {

QString newConnectionName()
{
    // Atomic so records opened on different threads still get distinct names; Qt keeps one
    // connection per name.
    static std::atomic<int> counter{0};
    return QStringLiteral("parlenta-progress-%1").arg(++counter);
}

// Runs one statement; on failure says why and whether the file is damaged.
std::optional<OpenFailure> run(QSqlDatabase &db, const QString &path, const QString &sql, QVariant *firstValue = nullptr)
{
    // firstValue receives column 0 of the first row, or an empty QVariant when the statement gives
    // no rows.
    QSqlQuery query(db);
    if (!query.exec(sql))
        return OpenFailure{binary::Error::plain(QDir::toNativeSeparators(path), reason(query.lastError())),
                           isDamage(query.lastError())};
    if (firstValue)
        *firstValue = query.next() ? query.value(0) : QVariant();
    return std::nullopt;
}

void rollback(QSqlDatabase &db)
{
    // Its own result is ignored: it runs only while another failure is being reported.
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
}

// Opens the database at path under connection and makes it ready for use:
// write-ahead log, schema, a check that it reads whole and can be written.
std::optional<OpenFailure> openDatabase(const QString &connection, const QString &path, qint64 nowMs, Record::Check check)
{
    const QString shown = QDir::toNativeSeparators(path);
    // The name stays registered even if opening fails, which is why open calls closeDatabase on
    // every failure path.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    // Another instance's write lock is waited for up to BusyTimeoutMs instead of failing at once.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    if (!db.open())
        return OpenFailure{binary::Error::plain(shown, reason(db.lastError())), isDamage(db.lastError())};

    // The checks come before anything is written, so that a damaged file is
    // moved aside just as it was found and a newer one is left as it is.
    QVariant value;
    // The quick look reads the schema and the small table of cards; the marks
    // themselves, nearly all of the file, are read in full only when asked.
    QString checkSql = QStringLiteral("PRAGMA quick_check");
    if (check == Record::Check::Quick) {
        // A new or empty file has no card table yet; the count is then 0 and the whole-file
        // quick_check runs, which costs little on such a file.
        if (auto failed = run(db, path, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'card'"), &value))
            return failed;
        if (value.toInt() > 0)
            checkSql = QStringLiteral("PRAGMA quick_check(card)");
    }
    if (auto failed = run(db, path, checkSql, &value))
        return failed;
    // A sound file gives the single row "ok"; anything else is the first problem found, shown as
    // the reason and treated as damage.
    if (value.toString() != QLatin1String("ok"))
        return OpenFailure{binary::Error::plain(shown, value.toString()), true};
    if (auto failed = run(db, path, QStringLiteral("PRAGMA user_version"), &value))
        return failed;
    // A new file reads 0 here. A higher version is not damage, so that file is left where it is
    // and open fails.
    if (value.toInt() > SchemaVersion)
        return OpenFailure{binary::Error::plain(shown, QObject::tr("the record was written by a newer version of Parlenta"))};
    if (auto failed = run(db, path, QStringLiteral("PRAGMA journal_mode=WAL"), &value))
        return failed;
    if (value.toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return OpenFailure{binary::Error::plain(shown, QObject::tr("the record cannot keep a write-ahead log"))};
    // With the log, NORMAL loses no committed mark when the program dies, only
    // the last ones when the whole machine does, and never corrupts the file.
    if (auto failed = run(db, path, QStringLiteral("PRAGMA synchronous=NORMAL")))
        return failed;

    // The schema, and a write that proves the record can be written to at all:
    // a read-only file or folder is found now rather than at the first mark.
    if (auto failed = run(db, path, QStringLiteral("BEGIN IMMEDIATE")))
        return failed;
    // The schema and its version go in one transaction with the check write, so a half-made schema
    // is never committed.
    QStringList statements;
    for (const char *sql : Schema)
        statements << QString::fromLatin1(sql);
    // INSERT OR REPLACE keeps a single 'opened' row holding the latest open time.
    statements << QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion)
               << QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES ('opened', '%1')").arg(nowMs);
    for (const QString &sql : std::as_const(statements)) {
        if (auto failed = run(db, path, sql)) {
            rollback(db);
            return failed;
        }
    }
    // A failed commit is rolled back too, leaving the file as the checks found it.
    if (auto failed = run(db, path, QStringLiteral("COMMIT"))) {
        rollback(db);
        return failed;
    }
    return std::nullopt;
}

// The handle is released at the end of its scope, before the name is removed.
void closeDatabase(const QString &connection)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

// Moves a damaged record and its log out of the way, to a name that says
// when; returns the new name, or none when the folder does not allow it.
std::optional<QString> moveAside(const QString &path, const QDateTime &now)
{
    // The aside name is path.damaged-yyyyMMdd-HHmmss in UTC; if that is taken, -2, -3 and so on
    // are tried until a free name turns up.
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = QStringLiteral("%1.damaged-%2").arg(path, stamp);
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = QStringLiteral("%1.damaged-%2-%3").arg(path, stamp).arg(n);
    // If the file itself cannot be renamed, nothing else is touched.
    if (!QFile::rename(path, aside))
        return std::nullopt;
    // The log belongs to the damaged file; the shared-memory index is rebuilt
    // from nothing by whoever opens next.
    const QString wal = path + QStringLiteral("-wal");
    // A log that cannot follow the file is removed so the new record does not start beside it.
    if (QFileInfo::exists(wal) && !QFile::rename(wal, aside + QStringLiteral("-wal")))
        QFile::remove(wal);
    QFile::remove(path + QStringLiteral("-shm"));
    return aside;
}

} // namespace

// Makes the folder and refuses a path that is not a file. A damaged file is moved aside and
// opening is tried once more under a fresh connection; a second failure of any kind is returned as
// it is. The notice is empty unless a file was moved, and the same now stamps both the open and
// the aside name.
binary::ErrorOr<Record::Opened> Record::open(const QString &path, Clock clock, Check check)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return binary::Error::plain(QDir::toNativeSeparators(info.absolutePath()), QObject::tr("the folder cannot be made"));
    if (info.exists() && !info.isFile())
        return binary::Error::plain(shown, QObject::tr("not a file"));

    const QDateTime now = clock();
    QString notice;
    QString connection = newConnectionName();
    std::optional<OpenFailure> failed = openDatabase(connection, path, now.toMSecsSinceEpoch(), check);
    if (failed && failed->damaged) {
        closeDatabase(connection);
        const std::optional<QString> aside = moveAside(path, now);
        if (!aside)
            return binary::Error::plain(shown, QObject::tr("the record is damaged (%1) and cannot be moved aside")
                                                   .arg(failed->error.message()));
        notice = QObject::tr("Your progress record %1 was damaged (%2). It has been moved to %3 and a new record started.")
                     .arg(shown, failed->error.message(), QDir::toNativeSeparators(*aside));
        // The first name was removed by closeDatabase, so the retry registers a new one.
        connection = newConnectionName();
        failed = openDatabase(connection, path, now.toMSecsSinceEpoch(), check);
    }
    if (failed) {
        closeDatabase(connection);
        return failed->error;
    }

    // From here the record owns the connection: if preparing fails, destroying it closes and
    // removes the connection.
    std::unique_ptr<Record> record(new Record(path, connection, std::move(clock)));
    if (auto prepared = record->prepare(); prepared.isError())
        return prepared.error();
    return Opened{std::move(record), notice};
}

binary::ErrorOr<void> Record::prepare()
{
    // A statement that cannot be prepared fails open with an error naming the file.
    m_statements = std::make_unique<Statements>(database());
    Statements &s = *m_statements;
    const std::pair<QSqlQuery *, const char *> statements[] = {
        {&s.find, "SELECT card, stability, difficulty, last_review, due, last_grade, reviews, lapses FROM card"
                  " WHERE bank = ? AND section = ? AND question = ? AND fingerprint = ?"},
        {&s.insertCard, "INSERT INTO card (bank, section, question, fingerprint, stability, difficulty,"
                        " last_review, due, last_grade, reviews, lapses) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"},
        {&s.updateCard, "UPDATE card SET stability = ?, difficulty = ?, last_review = ?, due = ?, last_grade = ?,"
                        " reviews = ?, lapses = ? WHERE card = ?"},
        {&s.insertReview, "INSERT INTO review (card, at, grade, elapsed_days, stability, difficulty)"
                          " VALUES (?, ?, ?, ?, ?, ?)"},
    };
    for (const auto &[query, sql] : statements) {
        if (!query->prepare(QString::fromLatin1(sql)))
            return failure(query->lastError());
    }
    return {};
}

// The transaction is taken before the card is read, so two instances marking the same card cannot
// both build on its old state; every failure after BEGIN rolls the whole mark back.
binary::ErrorOr<CardState> Record::mark(const QString &bank, const QString &section, const Card &card, Grade grade)
{
    QSqlDatabase db = database();
    QSqlQuery control(db);
    if (!control.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failure(control.lastError());
    // Anything that fails from here on undoes the whole mark.
    auto undo = [&](const QSqlQuery &failed) {
        const binary::Error error = failure(failed.lastError());
        rollback(db);
        return error;
    };

    const QDateTime now = m_clock();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    Statements &s = *m_statements;
    // The values fill the ? placeholders in order: bank, section, question id, fingerprint.
    s.find.addBindValue(bank);
    s.find.addBindValue(section);
    s.find.addBindValue(card.id);
    s.find.addBindValue(QString::fromLatin1(card.fingerprint));
    if (!s.find.exec())
        return undo(s.find);

    CardState state;
    std::optional<qint64> cardRow;
    double elapsedDays = 0;
    // A stored card continues from its row; elapsed days can be fractional, so twelve hours since
    // the last mark give 0.5.
    if (s.find.next()) {
        cardRow = s.find.value(0).toLongLong();
        const MemoryState before{s.find.value(1).toDouble(), s.find.value(2).toDouble()};
        const qint64 lastMs = s.find.value(3).toLongLong();
        state.reviews = s.find.value(6).toInt();
        state.lapses = s.find.value(7).toInt();
        elapsedDays = double(nowMs - lastMs) / MillisecondsADay;
        state.memory = m_scheduler.next(before, elapsedDays, grade);
    } else {
        // No row yet: the scheduler's first state for this grade, with elapsedDays left at 0.
        state.memory = m_scheduler.first(grade);
    }
    // Releases the read so the statement is free to run again at the next mark.
    s.find.finish();
    state.lastReview = now;
    state.lastGrade = grade;
    state.reviews += 1;
    // Again counts as a lapse even on a card's first review.
    state.lapses += grade == Grade::Again ? 1 : 0;
    // The interval is rounded to whole milliseconds: 2.5 days puts the due time 216000000 ms after
    // now.
    const qint64 dueMs = nowMs + std::llround(m_scheduler.intervalDays(state.memory.stability) * MillisecondsADay);
    state.due = fromMs(dueMs);

    if (cardRow) {
        // In the order of updateCard's placeholders, with the card's rowid last for its WHERE.
        for (const QVariant &value : {QVariant(state.memory.stability), QVariant(state.memory.difficulty),
                                      QVariant(nowMs), QVariant(dueMs), QVariant(int(grade)),
                                      QVariant(state.reviews), QVariant(state.lapses), QVariant(*cardRow)})
            s.updateCard.addBindValue(value);
        if (!s.updateCard.exec())
            return undo(s.updateCard);
    } else {
        for (const QVariant &value : {QVariant(bank), QVariant(section), QVariant(card.id),
                                      QVariant(QString::fromLatin1(card.fingerprint)),
                                      QVariant(state.memory.stability), QVariant(state.memory.difficulty),
                                      QVariant(nowMs), QVariant(dueMs), QVariant(int(grade)),
                                      QVariant(state.reviews), QVariant(state.lapses)})
            s.insertCard.addBindValue(value);
        if (!s.insertCard.exec())
            return undo(s.insertCard);
        // The new row's id links the review row below to this card.
        cardRow = s.insertCard.lastInsertId().toLongLong();
    }
    // Each review row keeps the grade, the days since the previous mark and the memory state that
    // resulted.
    for (const QVariant &value : {QVariant(*cardRow), QVariant(nowMs), QVariant(int(grade)), QVariant(elapsedDays),
                                  QVariant(state.memory.stability), QVariant(state.memory.difficulty)})
        s.insertReview.addBindValue(value);
    if (!s.insertReview.exec())
        return undo(s.insertReview);
    // A failed commit is rolled back like any other failure.
    if (!control.exec(QStringLiteral("COMMIT")))
        return undo(control);
    return state;
}

// Reads every card stored for the section, whether or not the bank still holds it. A stored grade
// outside 1 to 4 is read as Good.
binary::ErrorOr<QList<std::pair<Card, CardState>>> Record::sectionStates(const QString &bank, const QString &section)
{
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT question, fingerprint, stability, difficulty, last_review, due, last_grade,"
                                 " reviews, lapses FROM card WHERE bank = ? AND section = ?"));
    query.addBindValue(bank);
    query.addBindValue(section);
    if (!query.exec())
        return failure(query.lastError());
    QList<std::pair<Card, CardState>> states;
    while (query.next()) {
        // The fingerprint was written as hex text, so reading it back as Latin-1 gives the same
        // bytes it was keyed on.
        Card card{query.value(0).toInt(), query.value(1).toString().toLatin1()};
        CardState state;
        state.memory = {query.value(2).toDouble(), query.value(3).toDouble()};
        state.lastReview = fromMs(query.value(4).toLongLong());
        state.due = fromMs(query.value(5).toLongLong());
        const int grade = query.value(6).toInt();
        state.lastGrade = grade >= 1 && grade <= 4 ? Grade(grade) : Grade::Good;
        state.reviews = query.value(7).toInt();
        state.lapses = query.value(8).toInt();
        states.append({std::move(card), state});
    }
    // Checked after the loop so a read that fails midway is reported, not taken for a shorter
    // section.
    if (query.lastError().isValid())
        return failure(query.lastError());
    return states;
}

namespace {

// The states of the questions the section holds now, by position in cards.
QList<const CardState *> matchCards(const QList<Card> &cards, const QList<std::pair<Card, CardState>> &states)
{
    // The pointers point into states and are valid only while that list lives.
    QHash<std::pair<int, QByteArray>, const CardState *> byKey;
    for (const auto &[card, state] : states)
        byKey.insert({card.id, card.fingerprint}, &state);
    QList<const CardState *> matched;
    matched.reserve(cards.size());
    // Entry i belongs to cards[i]; a question with no stored state gets nullptr.
    for (const Card &card : cards)
        matched.append(byKey.value({card.id, card.fingerprint}, nullptr));
    return matched;
}

bool wantsDrill(const CardState &state, const QDateTime &now)
{
    // A card last answered Again stays in the drill even before it is due.
    return state.lastGrade == Grade::Again || state.due <= now;
}

} // namespace

binary::ErrorOr<std::optional<CardState>> Record::state(const QString &bank, const QString &section, const Card &card)
{
    // Reads the whole section and matches just this one card against it.
    TRY_ASSIGN(const auto states, sectionStates(bank, section));
    const QList<const CardState *> matched = matchCards({card}, states);
    if (!matched.first())
        return std::optional<CardState>();
    return std::optional<CardState>(*matched.first());
}

// Each card counts once: fresh when nothing is stored, learning when it wants drilling, known
// otherwise.
binary::ErrorOr<SectionCounts> Record::counts(const QString &bank, const QString &section, const QList<Card> &cards)
{
    TRY_ASSIGN(const auto states, sectionStates(bank, section));
    const QDateTime now = m_clock();
    SectionCounts counts;
    for (const CardState *state : matchCards(cards, states)) {
        if (!state)
            ++counts.fresh;
        else if (wantsDrill(*state, now))
            ++counts.learning;
        else
            ++counts.known;
    }
    return counts;
}

// Only stored cards that want drilling are returned, earliest due first and ties by question id;
// fresh cards are left out.
binary::ErrorOr<QList<int>> Record::drillOrder(const QString &bank, const QString &section, const QList<Card> &cards)
{
    TRY_ASSIGN(const auto states, sectionStates(bank, section));
    const QDateTime now = m_clock();
    const QList<const CardState *> matched = matchCards(cards, states);
    QList<std::pair<const CardState *, int>> drill;
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (matched[i] && wantsDrill(*matched[i], now))
            drill.append({matched[i], cards[i].id});
    }
    std::sort(drill.begin(), drill.end(), [](const auto &a, const auto &b) {
        if (a.first->due != b.first->due)
            return a.first->due < b.first->due;
        return a.second < b.second;
    });
    QList<int> ids;
    ids.reserve(drill.size());
    for (const auto &entry : std::as_const(drill))
        ids.append(entry.second);
    return ids;
}

// Gives, for each section with reviews, days counts oldest first, the last being today in zone;
// sections with no reviews in range are absent, and days of 0 or less give an empty map.
binary::ErrorOr<QMap<QString, QList<int>>> Record::reviewsPerDay(const QString &bank, int days, const QTimeZone &zone)
{
    QMap<QString, QList<int>> perSection;
    if (days <= 0)
        return perSection;
    const QDate today = m_clock().toTimeZone(zone).date();
    const QDate first = today.addDays(-(days - 1));
    // Each day runs from its midnight to the next in the zone, so that days of
    // 23 or 25 hours count as they were lived.
    QList<qint64> midnights;
    // days + 1 midnights bound the days: with days = 3 they are those starting two days ago,
    // yesterday and today, then tomorrow's, which ends today.
    for (int day = 0; day <= days; ++day)
        midnights.append(QDateTime(first.addDays(day), QTime(0, 0), zone).toMSecsSinceEpoch());

    QSqlQuery query(database());
    query.setForwardOnly(true);
    // Reviews first, by time, then their cards: only the days asked for are read.
    query.prepare(QStringLiteral("SELECT r.at, c.section FROM review r CROSS JOIN card c ON c.card = r.card"
                                 " WHERE r.at >= ? AND r.at < ? AND c.bank = ?"));
    // The range is half open, from the first midnight up to but not including the last.
    query.addBindValue(midnights.first());
    query.addBindValue(midnights.last());
    query.addBindValue(bank);
    if (!query.exec())
        return failure(query.lastError());
    while (query.next()) {
        const qint64 at = query.value(0).toLongLong();
        // upper_bound finds the first midnight after the review; one step back is the day it fell
        // in. A review exactly at midnights[1] gives index 2, so day 1.
        const auto day = std::upper_bound(midnights.cbegin(), midnights.cend(), at) - midnights.cbegin() - 1;
        if (day < 0 || day >= days)
            continue;
        QList<int> &counts = perSection[query.value(1).toString()];
        // A section's list is made on its first review, as days zeros.
        if (counts.isEmpty())
            counts.fill(0, days);
        ++counts[day];
    }
    if (query.lastError().isValid())
        return failure(query.lastError());
    return perSection;
}

// Reviews are deleted before the cards they point at, both in one transaction, so either the
// section's whole history goes or none of it.
binary::ErrorOr<void> Record::resetSection(const QString &bank, const QString &section)
{
    QSqlDatabase db = database();
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failure(query.lastError());
    const char *const statements[] = {
        "DELETE FROM review WHERE card IN (SELECT card FROM card WHERE bank = ? AND section = ?)",
        "DELETE FROM card WHERE bank = ? AND section = ?",
    };
    for (const char *sql : statements) {
        // The same query is prepared anew for each statement, and both values are bound again each
        // time.
        query.prepare(QString::fromLatin1(sql));
        query.addBindValue(bank);
        query.addBindValue(section);
        if (!query.exec()) {
            const binary::Error error = failure(query.lastError());
            rollback(db);
            return error;
        }
    }
    if (!query.exec(QStringLiteral("COMMIT"))) {
        const binary::Error error = failure(query.lastError());
        rollback(db);
        return error;
    }
    return {};
}

// Counts the reviews of every bank and section together.
binary::ErrorOr<qint64> Record::reviewCount()
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT count(*) FROM review")) || !query.next())
        return failure(query.lastError());
    return query.value(0).toLongLong();
}

} // namespace progress
