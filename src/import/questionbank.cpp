/*
 * Moves a quiz bank's four sections between a password-protected Jet database and BankContents.
 * readBank opens the database, checks that every table named by sectionTables exists (names
 * matched ignoring case) and has ID, Question and Answer columns, then copies each table's rows
 * into the matching section. placeQuestions replaces or extends one section in memory. writeBank
 * rebuilds all four tables from BankContents and hands them to the Jet 4 writer. sectionTables
 * ties section index 0 to 3 to a table name, in both directions.
 */
#include "import/questionbank.h"

#include "jet/database.h"
#include "jet/jet4writer.h"

#include <QDir>
#include <QFileInfo>

namespace import {

const QStringList &sectionTables()
{
    // Built once on first call; a table's position in this list is the section index used by
    // BankContents::sections and placeQuestions.
    static const QStringList tables = {QStringLiteral("FlashA"), QStringLiteral("FlashB"), QStringLiteral("FlashC"),
                                       QStringLiteral("FlashD")};
    return tables;
}

binary::ErrorOr<BankContents> readBank(const QString &path, const QString &password)
{
    const QString name = QFileInfo(path).fileName();
    // TRY_ASSIGN hands a failure to open the database straight back to the caller.
    TRY_ASSIGN(const jet::Database database, jet::Database::open(path, password));
    const QStringList present = database.tableNames();
    QStringList missing;
    // Every absent table is gathered before failing, so one message names them all; with FlashC
    // and FlashD absent it reads "the tables FlashC, FlashD are missing".
    for (const QString &table : sectionTables()) {
        if (!present.contains(table, Qt::CaseInsensitive))
            missing.append(table);
    }
    if (!missing.isEmpty())
        return binary::Error::plain(name, QStringLiteral("not a question bank: the table%1 %2 %3 missing")
                                              .arg(missing.size() == 1 ? QString() : QStringLiteral("s"),
                                                   missing.join(QStringLiteral(", ")),
                                                   missing.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")));
    BankContents bank;
    for (qsizetype section = 0; section < sectionTables().size(); ++section) {
        TRY_ASSIGN(const jet::Table table, database.readTable(sectionTables()[section]));
        const qsizetype question = table.columnIndex(QStringLiteral("Question"));
        const qsizetype answer = table.columnIndex(QStringLiteral("Answer"));
        // ID must exist but is not read; a question's line is its 1-based row position in the
        // table instead.
        if (question < 0 || answer < 0 || table.columnIndex(QStringLiteral("ID")) < 0)
            return binary::Error::plain(name, QStringLiteral("not a question bank: the table %1 lacks the fields ID, Question and Answer")
                                                  .arg(table.name));
        qint64 row = 0;
        // values.value() gives an empty string when a row has fewer values than the column index,
        // so a short row yields an empty question or answer rather than an error.
        for (const QStringList &values : table.rows)
            bank.sections[section].append({values.value(question), values.value(answer), ++row});
    }
    return bank;
}

void placeQuestions(BankContents &bank, int section, const QList<Question> &questions, Placement placement)
{
    // The section must be 0 to 3; the assertion is checked only in debug builds.
    Q_ASSERT(section >= 0 && section < bank.sections.size());
    if (placement == Placement::Replace)
        bank.sections[section] = questions;
    else
        bank.sections[section].append(questions);
}

binary::ErrorOr<void> writeBank(const QString &path, const BankContents &bank, const QString &password)
{
    QList<jet::TableDefinition> tables;
    for (qsizetype section = 0; section < sectionTables().size(); ++section) {
        jet::TableDefinition table;
        table.name = sectionTables()[section];
        // Memo, not Text: a question or an answer is never cut short.
        table.columns = {{QStringLiteral("ID"), jet::ColumnType::LongInteger},
                         {QStringLiteral("Question"), jet::ColumnType::Memo},
                         {QStringLiteral("Answer"), jet::ColumnType::Memo}};
        table.rows.reserve(bank.sections[section].size());
        // Ids restart at 1 in each section and follow list order, so ids read from a bank are
        // never carried over.
        int id = 0;
        for (const Question &question : bank.sections[section])
            table.rows.append({++id, question.question, question.answer});
        tables.append(std::move(table));
    }
    const QDir folder = QFileInfo(path).absoluteDir();
    // The folder is made, with any missing parents, before the writer runs.
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath()))
        return binary::Error::plain(QDir::toNativeSeparators(folder.absolutePath()), QStringLiteral("cannot make the folder"));
    return jet::writeJet4Database(path, tables, password);
}

} // namespace import
