// A second program on a progress record, driven by tst_record: it writes
// while the test kills it, writes alongside the test, or finds it cannot
// write. It reports on standard output, one line a step.
#include "progress/record.h"
#include "progress/recorder.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

QTextStream out(stdout);

void say(const QString &line)
{
    out << line << Qt::endl;
}

progress::Card cardOf(int id)
{
    return {id, progress::fingerprint(QStringLiteral("question %1").arg(id))};
}

std::unique_ptr<progress::Record> openRecord(const QString &path)
{
    auto opened = progress::Record::open(path);
    if (opened.isError()) {
        say(QStringLiteral("error %1").arg(opened.error().message()));
        return nullptr;
    }
    return std::move(opened->record);
}

// Marks without end, saying how many so far, until it is killed.
int markForever(const QString &path)
{
    auto record = openRecord(path);
    if (!record)
        return 1;
    for (int n = 1;; ++n) {
        if (record->mark(QStringLiteral("bank"), QStringLiteral("FlashA"), cardOf(n % 40 + 1),
                         n % 3 ? progress::Grade::Good : progress::Grade::Again)
                .isError())
            return 1;
        say(QStringLiteral("marked %1").arg(n));
    }
}

// Marks count times, questions 1 to 40 in turn, in section.
int markTimes(const QString &path, int count, const QString &section)
{
    auto record = openRecord(path);
    if (!record)
        return 1;
    for (int n = 0; n < count; ++n) {
        auto marked = record->mark(QStringLiteral("bank"), section, cardOf(n % 40 + 1), progress::Grade::Good);
        if (marked.isError()) {
            say(QStringLiteral("error %1").arg(marked.error().message()));
            return 1;
        }
    }
    say(QStringLiteral("done"));
    return 0;
}

// Marks five questions, then opens a write of many marks and stops in the
// middle of it, waiting to be killed.
int holdTransaction(const QString &path)
{
    auto record = openRecord(path);
    if (!record)
        return 1;
    for (int id = 1; id <= 5; ++id) {
        if (record->mark(QStringLiteral("bank"), QStringLiteral("FlashA"), cardOf(id), progress::Grade::Good).isError())
            return 1;
    }
    say(QStringLiteral("committed"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        if (!db.open())
            return 1;
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA cache_size=10")); // so that the write spills into the files
        if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
            return 1;
        query.prepare(QStringLiteral("INSERT INTO review (card, at, grade, elapsed_days, stability, difficulty)"
                                     " VALUES (1, ?, 3, 0, 1, 5)"));
        for (int n = 0; n < 20000; ++n) {
            query.addBindValue(n);
            if (!query.exec())
                return 1;
        }
        query.exec(QStringLiteral("UPDATE card SET reviews = reviews + 20000"));
        say(QStringLiteral("writing"));
        std::string line;
        std::getline(std::cin, line); // killed here
    }
    return 0;
}

// Opens the record through the quiz's recorder and marks up to count times;
// says how many marks were recorded and how many messages came.
int recorderRun(const QString &path, int count, qint64 fileSizeLimit)
{
    progress::Recorder recorder;
    QStringList messages;
    QObject::connect(&recorder, &progress::Recorder::message, &recorder,
                     [&](const QString &text) { messages << text; });
    recorder.open(path);
#ifdef Q_OS_UNIX
    if (fileSizeLimit > 0) {
        // A full disk: writes past the limit fail as they would with no space.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(fileSizeLimit);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
#else
    Q_UNUSED(fileSizeLimit);
#endif
    int recorded = 0;
    for (int n = 0; n < count; ++n) {
        if (recorder.mark(QStringLiteral("bank"), QStringLiteral("FlashA"), cardOf(n % 40 + 1), progress::Grade::Good))
            ++recorded;
    }
    say(QStringLiteral("recorded %1").arg(recorded));
    say(QStringLiteral("recording %1").arg(recorder.isRecording() ? 1 : 0));
    say(QStringLiteral("messages %1").arg(messages.size()));
    for (const QString &message : std::as_const(messages))
        say(QStringLiteral("message %1").arg(QString(message).replace(u'\n', u' ')));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString command = args.value(1);
    const QString path = args.value(2);
    if (command == QLatin1String("mark-forever"))
        return markForever(path);
    if (command == QLatin1String("mark"))
        return markTimes(path, args.value(3).toInt(), args.value(4));
    if (command == QLatin1String("hold-transaction"))
        return holdTransaction(path);
    if (command == QLatin1String("recorder"))
        return recorderRun(path, args.value(3).toInt(), args.value(4).toLongLong());
    std::fprintf(stderr, "usage: %s mark-forever|mark|hold-transaction|recorder DB [COUNT [SECTION|LIMIT]]\n", argv[0]);
    return 2;
}
