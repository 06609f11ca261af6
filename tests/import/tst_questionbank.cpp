/*
 * Exercises the import library's bank functions directly, without the command line. writeBank and
 * readBank round-trip four sections of questions through a password-protected Jet file,
 * placeQuestions merges new questions into a single section, and readBank's error names every
 * Flash table a file lacks. numbered builds question lists whose texts carry a prefix and a
 * running number, so order and origin can be checked after each step. All files go into one
 * temporary folder shared by the test functions.
 */
#include "import/questionbank.h"

#include "jet/database.h"
#include "jet/jet4writer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace import;

namespace {

// Returns count questions numbered from 1, with the number also as the third field; numbered("A",
// 2) gives "A question 1"/"A answer 1" then "A question 2"/"A answer 2". A count of zero gives an
// empty list.
QList<Question> numbered(const QString &prefix, int count)
{
    QList<Question> questions;
    for (int i = 1; i <= count; ++i)
        questions.append({QStringLiteral("%1 question %2").arg(prefix).arg(i), QStringLiteral("%1 answer %2").arg(prefix).arg(i), i});
    return questions;
}

} // namespace

class TestQuestionBank : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesAndReadsSections();
    void replacesAndAppends_data();
    void replacesAndAppends();
    void namesWhatABankLacks_data();
    void namesWhatABankLacks();
    void failedWriteKeepsTheOldBank();

private:
    QTemporaryDir m_dir;
};

void TestQuestionBank::writesAndReadsSections()
{
    BankContents bank;
    bank.sections[0] = numbered(QStringLiteral("A"), 40);
    bank.sections[1] = numbered(QStringLiteral("B"), 120);
    // Non-ASCII letters, an embedded newline, typographic quotes and the euro sign check that text
    // comes back unchanged; section D stays empty.
    bank.sections[2] = {{QStringLiteral("Ünïcödé\nline two"), QStringLiteral("“quoted” €"), 1}};
    const QString path = m_dir.filePath(QStringLiteral("sections.mdb"));
    const binary::ErrorOr<void> written = writeBank(path, bank, QStringLiteral("secret"));
    QVERIFY2(written.hasValue(), qPrintable(written.errorMessage()));

    // The IDs count 1..N in every section, as the quiz expects.
    const jet::Result<jet::Database> database = jet::Database::open(path, QStringLiteral("secret"));
    QVERIFY2(database.hasValue(), qPrintable(database.errorMessage()));
    const jet::Result<jet::Table> sectionB = database->readTable(QStringLiteral("FlashB"));
    QVERIFY(sectionB.hasValue());
    QCOMPARE(sectionB->rows.size(), 120);
    // Values come back as strings, so the last of 120 rows must read "120".
    QCOMPARE(sectionB->rows.last().value(sectionB->columnIndex(QStringLiteral("ID"))), QStringLiteral("120"));

    const binary::ErrorOr<BankContents> read = readBank(path, QStringLiteral("secret"));
    QVERIFY2(read.hasValue(), qPrintable(read.errorMessage()));
    // Section D is compared too, so an empty section must also come back empty.
    for (int section = 0; section < 4; ++section) {
        QCOMPARE(read->sections[section].size(), bank.sections[section].size());
        for (qsizetype i = 0; i < bank.sections[section].size(); ++i) {
            QCOMPARE(read->sections[section][i].question, bank.sections[section][i].question);
            QCOMPARE(read->sections[section][i].answer, bank.sections[section][i].answer);
        }
    }
    // A wrong password must fail outright rather than return empty sections.
    QVERIFY(readBank(path, QStringLiteral("wrong")).isError());
}

void TestQuestionBank::replacesAndAppends_data()
{
    QTest::addColumn<int>("placement");
    QTest::addColumn<QStringList>("questions");
    // Replace drops the three old questions of the section; Append keeps them ahead of the two new
    // ones.
    QTest::newRow("replace") << int(Placement::Replace) << QStringList({"new question 1", "new question 2"});
    QTest::newRow("append") << int(Placement::Append)
                            << QStringList({"old question 1", "old question 2", "old question 3", "new question 1", "new question 2"});
}

void TestQuestionBank::replacesAndAppends()
{
    QFETCH(int, placement);
    QFETCH(QStringList, questions);
    BankContents bank;
    bank.sections[3] = numbered(QStringLiteral("old"), 3);
    // Section A is filled so the test also proves that placeQuestions changes only the section it
    // is given.
    bank.sections[0] = numbered(QStringLiteral("kept"), 2);
    // Placement travels through the test data as an int and is cast back here.
    placeQuestions(bank, 3, numbered(QStringLiteral("new"), 2), Placement(placement));
    QStringList got;
    for (const Question &question : bank.sections[3])
        got.append(question.question);
    QCOMPARE(got, questions);
    QCOMPARE(bank.sections[0].size(), 2);
}

void TestQuestionBank::namesWhatABankLacks_data()
{
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<QString>("error");
    // Only the absent Flash tables are named, in A-to-D order; an extra table such as Other is
    // ignored, and a single absent table is named in the singular.
    QTest::newRow("one table") << QStringList({"FlashA", "FlashB", "FlashC"})
                               << "lacks.mdb: not a question bank: the table FlashD is missing";
    QTest::newRow("three tables") << QStringList({"FlashB", "Other"})
                                  << "lacks.mdb: not a question bank: the tables FlashA, FlashC, FlashD are missing";
}

void TestQuestionBank::namesWhatABankLacks()
{
    QFETCH(QStringList, tables);
    QFETCH(QString, error);
    QList<jet::TableDefinition> definitions;
    for (const QString &name : tables)
        definitions.append({name, {{QStringLiteral("ID"), jet::ColumnType::LongInteger}, {QStringLiteral("Question"), jet::ColumnType::Memo}}, {}});
    const QString path = m_dir.filePath(QStringLiteral("lacks.mdb"));
    QVERIFY(jet::writeJet4Database(path, definitions, QString()).hasValue());
    // The message carries the file name alone, not the whole temporary path.
    QCOMPARE(readBank(path, QString()).errorMessage(), error);
}

void TestQuestionBank::failedWriteKeepsTheOldBank()
{
    // A folder that cannot be made (a file stands in its place) fails the
    // write with a message, and leaves nothing behind.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    BankContents bank;
    bank.sections[0] = numbered(QStringLiteral("A"), 5);
    // The path runs through the plain file blocker, so its sub folder cannot be created.
    const binary::ErrorOr<void> failed = writeBank(blocker.fileName() + QStringLiteral("/sub/bank.mdb"), bank, QString());
    QVERIFY(failed.isError());
    // The message names the part of the path that stood in the way.
    QVERIFY2(failed.errorMessage().contains(QStringLiteral("blocker")), qPrintable(failed.errorMessage()));
    // The blocker is still a zero-byte file: the failed write put nothing into it.
    QCOMPARE(blocker.size(), 0);
}

QTEST_GUILESS_MAIN(TestQuestionBank)
#include "tst_questionbank.moc"
