#pragma once

#include "binary/error.h"
#include "progress/scheduler.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>

class QSqlDatabase;
class QSqlError;

namespace progress {

// Where the record takes the time from: the system clock in the program, a
// fixed clock in tests.
using Clock = std::function<QDateTime()>;
Clock systemClock();

// One question of a section as the bank holds it now. The fingerprint of its
// text keeps the progress of an edited question apart from the old one's.
struct Card
{
    int id = 0;
    QByteArray fingerprint;
};
QByteArray fingerprint(const QString &questionText);

struct CardState
{
    MemoryState memory;
    QDateTime lastReview;
    QDateTime due;
    Grade lastGrade = Grade::Good;
    int reviews = 0;
    int lapses = 0;
};

// Where the questions of a section stand: known (known last time and not due
// again yet), learning (missed last time, or due again) and new (never marked).
struct SectionCounts
{
    int known = 0;
    int learning = 0;
    int fresh = 0;
    int total() const { return known + learning + fresh; }
};

// The learner's record: every mark of every question, and each question's
// schedule, in an SQLite database of its own (never in the question bank).
// Questions are told apart by bank, section table, ID and fingerprint.
//
// Every mark is one transaction, written ahead in the database's log, so a
// program killed halfway leaves the mark whole or absent. Other programs may
// use the same file at once; a writer waits for the other's transaction.
class Record
{
public:
    // What open() found besides the record it opened.
    struct Opened;

    // How much of the file open() reads to see that it is sound: the schema
    // and the questions' states, or every page.
    enum class Check { Quick, Full };

    // Opens the record at path, making it and its folder if missing. A file
    // that is not a sound record of ours is moved aside and a new record
    // started; Opened::notice then says so.
    static binary::ErrorOr<Opened> open(const QString &path, Clock clock = systemClock(), Check check = Check::Quick);
    ~Record();
    Record(const Record &) = delete;
    Record &operator=(const Record &) = delete;

    QString path() const { return m_path; }

    // Records a mark now and schedules the question's next review.
    binary::ErrorOr<CardState> mark(const QString &bank, const QString &section, const Card &card, Grade grade);

    // The question's state, or none when it has never been marked.
    binary::ErrorOr<std::optional<CardState>> state(const QString &bank, const QString &section, const Card &card);

    // Known, learning and new among the section's questions as they are now.
    binary::ErrorOr<SectionCounts> counts(const QString &bank, const QString &section, const QList<Card> &cards);

    // The IDs of the questions to drill: those due and those missed last time,
    // most overdue first (equal ones by ID).
    binary::ErrorOr<QList<int>> drillOrder(const QString &bank, const QString &section, const QList<Card> &cards);

    // Marks a day at a time, oldest first, over the `days` days up to and
    // including today in zone, for each section of the bank that has any.
    binary::ErrorOr<QMap<QString, QList<int>>> reviewsPerDay(const QString &bank, int days,
                                                             const QTimeZone &zone = QTimeZone::systemTimeZone());

    // Forgets every mark of the section's questions.
    binary::ErrorOr<void> resetSection(const QString &bank, const QString &section);

    // How many marks the record holds over all.
    binary::ErrorOr<qint64> reviewCount();

private:
    class Statements;
    Record(QString path, QString connection, Clock clock);

    QSqlDatabase database() const;
    binary::ErrorOr<void> prepare();
    binary::ErrorOr<QList<std::pair<Card, CardState>>> sectionStates(const QString &bank, const QString &section);
    binary::Error failure(const QSqlError &error) const;

    QString m_path;
    QString m_connection;
    Clock m_clock;
    Scheduler m_scheduler;
    std::unique_ptr<Statements> m_statements;
};

struct Record::Opened
{
    std::unique_ptr<Record> record;
    // Empty, or what happened to a damaged record.
    QString notice;
};

} // namespace progress
