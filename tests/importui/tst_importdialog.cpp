// The import window driven by mouse and keyboard on question files written by
// other programs, into a bank written by our own Jet writer.
#include "missing.h"

#include "forms/messagebox.h"
#include "import/questionbank.h"
#include "importui/importdialog.h"
#include "importui/importjob.h"
#include "jet/jet4writer.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using importui::ImportDialog;

namespace {

// A password with a ";", which a connect string could not carry.
const QString Password = QStringLiteral("own;pass");

// The longest a file may take to read or a bank to write on a busy machine.
constexpr int WorkTimeout = 120000;

// Section letters in order, so index 0 gives the table FlashA and index 3 gives FlashD.
const QStringList SectionNames = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};

// Builds one Flash table with IDs 1..rows and texts such as "Old B question 2", so a test can tell
// the bank's own questions from imported ones.
jet::TableDefinition section(int index, int rows)
{
    jet::TableDefinition table;
    table.name = QStringLiteral("Flash") + SectionNames[index];
    table.columns = {{QStringLiteral("ID"), jet::ColumnType::LongInteger},
                     {QStringLiteral("Question"), jet::ColumnType::Memo},
                     {QStringLiteral("Answer"), jet::ColumnType::Memo}};
    for (int id = 1; id <= rows; ++id)
        table.rows.append({id, QStringLiteral("Old %1 question %2").arg(SectionNames[index]).arg(id),
                           QStringLiteral("Old %1 answer %2").arg(SectionNames[index]).arg(id)});
    return table;
}

// A point on a check box's box: the widget reaches wider than its caption.
QPoint boxCorner(const QWidget *box)
{
    // Half the height from the top-left corner lands on a square indicator at the left edge; for a
    // 20-pixel-high box the click goes to (10, 10).
    return QPoint(box->height() / 2, box->height() / 2);
}

// The accessible object of that name below root, as a screen reader finds it.
QAccessibleInterface *accessibleNamed(QAccessibleInterface *root, const QString &name)
{
    // Searches depth-first and returns the first match in child order, or null when nothing below
    // root carries that name.
    if (!root)
        return nullptr;
    if (root->text(QAccessible::Name) == name)
        return root;
    for (int index = 0; index < root->childCount(); ++index) {
        if (QAccessibleInterface *found = accessibleNamed(root->child(index), name))
            return found;
    }
    return nullptr;
}

// Shows the dialog in front with the keyboard focus, as opening it does.
bool showActive(ImportDialog &dialog)
{
    dialog.show();
    // The window must be exposed before it is asked to become active; false comes back if either
    // wait times out.
    if (!QTest::qWaitForWindowExposed(&dialog))
        return false;
    dialog.activateWindow();
    return QTest::qWaitForWindowActive(&dialog);
}

// Waits until the dialog has finished reading or writing.
bool waitForWork(const ImportDialog &dialog)
{
    // qWaitFor keeps the event loop running, so results queued from the work can reach the dialog;
    // false comes back after WorkTimeout.
    return QTest::qWaitFor([&dialog] { return !dialog.isBusy(); }, WorkTimeout);
}

} // namespace

class TestImportDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void importsIntoSection_data();
    void importsIntoSection();
    void showsWhatTheFileIs_data();
    void showsWhatTheFileIs();
    void headerRowAndColumnsAreChosen();
    void reportsBadFiles_data();
    void reportsBadFiles();
    void progressMovesOnLargeFiles_data();
    void progressMovesOnLargeFiles();
    void cancelLeavesNothing_data();
    void cancelLeavesNothing();
    void worksByKeyboardAlone();
    void worksThroughAccessibility();
    void everyControlIsNamed();
    void newBanksNeverOverwrite();
    void closesWithANameTyped();

private:
    QString fixture(const QString &name) const;
    QStringList writtenBanks() const;
    void readInto(ImportDialog &dialog, const QString &path);

    // Temporary home: the XDG data and config folders and the fixtures all lie under it.
    QTemporaryDir m_home;
    QString m_fixtures;
    QString m_kvtml;
    // The bank every dialog starts from; the tests check that it is never changed.
    QString m_bank;
    import::BankContents m_original;
    // Every text the message box handler received in the current test; init clears it.
    QStringList m_messages;
};

void TestImportDialog::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The XDG variables send QStandardPaths locations into the temporary home, away from the real
    // user's files.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    // Messages are collected instead of shown, so no box blocks the test and each test can compare
    // the exact texts.
    forms::setMessageBoxHandler([this](const QString &text) { m_messages << text; });

    m_bank = m_home.filePath(QStringLiteral("current.mdb"));
    // Sections of 3, 2, 4 and 1 rows, under the password with a ";".
    const jet::Status written = jet::writeJet4Database(m_bank, {section(0, 3), section(1, 2), section(2, 4), section(3, 1)},
                                                       Password);
    QVERIFY2(written.hasValue(), qPrintable(written.errorMessage()));
    binary::ErrorOr<import::BankContents> original = import::readBank(m_bank, Password);
    QVERIFY2(original.hasValue(), qPrintable(original.errorMessage()));
    m_original = *original;

    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        PARLENTA_MISSING(QStringLiteral("python3 (it writes the spreadsheet and deck fixtures)"));
    m_fixtures = m_home.filePath(QStringLiteral("fixtures"));
    QProcess process;
    // The script writes every spreadsheet and deck fixture into m_fixtures; 20000 is the size the
    // large-file tests expect, 20,000 notes and rows.
    process.start(python, {QStringLiteral(FIXTURE_SCRIPT), m_fixtures, QStringLiteral("20000")});
    QVERIFY(process.waitForFinished(WorkTimeout));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardError().constData());
    // The vocabulary file comes from a system data folder; only the test that uses it checks that
    // it exists.
    m_kvtml = QDir(QStringLiteral(KVTML_DATA_DIR)).filePath(QStringLiteral("nn/medium.kvtml"));
}

void TestImportDialog::init()
{
    m_messages.clear();
}

void TestImportDialog::cleanup()
{
    // Removing the folder after each test lets the next one expect writtenBanks() to be empty.
    QDir(importui::importedBanksFolder()).removeRecursively();
}

QString TestImportDialog::fixture(const QString &name) const
{
    return QDir(m_fixtures).filePath(name);
}

QStringList TestImportDialog::writtenBanks() const
{
    // Hidden and system entries are listed too, so a leftover temporary file from a cancelled or
    // failed write still shows up.
    return QDir(importui::importedBanksFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

void TestImportDialog::readInto(ImportDialog &dialog, const QString &path)
{
    // readFile only starts the read; the preview and labels are final only after the wait.
    dialog.readFile(path);
    QVERIFY(waitForWork(dialog));
}

void TestImportDialog::importsIntoSection_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("append");
    QTest::addColumn<int>("count");         // the section's questions afterwards
    QTest::addColumn<int>("firstImported"); // where the file's questions begin
    QTest::addColumn<QString>("question");  // the file's first question
    QTest::addColumn<QString>("answer");
    // count and firstImported follow from the starting bank: the spreadsheet replacing A gives its
    // 5 rows from index 0, the deck added to C's 4 questions gives 8 with the first new one at
    // index 4, and the notes added to D's 1 question give 3 from index 1.
    QTest::newRow("spreadsheet into A, replacing") << "header-utf8.csv" << 0 << false << 5 << 0
                                                   << "What does TCP stand for?" << "Transmission Control Protocol";
    QTest::newRow("vocabulary file into B, replacing") << "kvtml" << 1 << false << 45 << 0
                                                       << "apparat som ofte brukar straum" << "maskin";
    QTest::newRow("deck into C, added") << "legacy.apkg" << 2 << true << 8 << 4 << "What does DNS do?"
                                        << "Resolves names\nto addresses";
    QTest::newRow("note export into D, added") << "anki-notes.txt" << 3 << true << 3 << 1
                                               << "What does DNS do?" << "Resolves names\nto addresses";
}

void TestImportDialog::importsIntoSection()
{
    QFETCH(QString, file);
    QFETCH(int, section);
    QFETCH(bool, append);
    QFETCH(int, count);
    QFETCH(int, firstImported);
    QFETCH(QString, question);
    QFETCH(QString, answer);
    QString path = fixture(file);
    if (file == u"kvtml") {
        if (!QFile::exists(m_kvtml))
            PARLENTA_MISSING(QStringLiteral("Debian package kdeedu-kvtml-data"));
        path = m_kvtml;
    }
    if (file == u"anki-notes.txt") {
        // Its third note repeats the first one's id: the file is refused,
        // naming the line, until the user leaves that note out.
        ImportDialog dialog(m_bank, Password);
        dialog.show();
        readInto(dialog, path);
        QTest::mouseClick(dialog.importButton, Qt::LeftButton);
        QVERIFY(waitForWork(dialog));
        // The whole note export is refused with a single message naming both lines, and no bank is
        // written.
        QCOMPARE(m_messages, QStringList{QStringLiteral("anki-notes.txt: line 8: duplicate ID g1 (first on line 5)")});
        QCOMPARE(writtenBanks(), QStringList());
        QFile whole(path);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QByteArray text = whole.readAll();
        // Cutting at the last "g1\t" drops the repeated note and everything after it; the
        // shortened copy keeps the file name, so the new bank is still named after it.
        text.truncate(text.lastIndexOf("g1\t"));
        path = m_home.filePath(QStringLiteral("anki-notes.txt"));
        QFile cut(path);
        QVERIFY(cut.open(QIODevice::WriteOnly) && cut.write(text) == text.size());
        m_messages.clear();
    }

    ImportDialog dialog(m_bank, Password);
    QSignalSpy written(&dialog, &ImportDialog::bankWritten);
    dialog.show();
    readInto(dialog, path);
    QCOMPARE(m_messages, QStringList());
    QVERIFY(dialog.preview->rowCount() > 0);
    QVERIFY(dialog.importButton->isEnabled());
    // A finished read leaves the bar full.
    QCOMPARE(dialog.progressBar->value(), dialog.progressBar->maximum());

    // The click goes on the radio's indicator, not on its caption.
    QTest::mouseClick(dialog.sectionOptions[section], Qt::LeftButton, {}, boxCorner(dialog.sectionOptions[section]));
    QCOMPARE(dialog.section(), section);
    QRadioButton *placement = append ? dialog.appendOption : dialog.replaceOption;
    QTest::mouseClick(placement, Qt::LeftButton, {}, boxCorner(placement));
    QVERIFY(placement->isChecked());
    QTest::mouseClick(dialog.importButton, Qt::LeftButton);
    QVERIFY(waitForWork(dialog));
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(written.size(), 1);
    // A successful import accepts the dialog and closes it.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());

    // A new bank in the user's data folder, named after the file; the bank
    // it came from is as it was.
    const QString bank = written.first().at(0).toString();
    QCOMPARE(written.first().at(1).toInt(), section);
    QCOMPARE(bank, dialog.bankPath());
    QCOMPARE(QFileInfo(bank).absolutePath(), QDir(importui::importedBanksFolder()).absolutePath());
    QCOMPARE(QFileInfo(bank).completeBaseName(), QFileInfo(path).completeBaseName());
    binary::ErrorOr<import::BankContents> before = import::readBank(m_bank, Password);
    QVERIFY(before.hasValue());
    QCOMPARE(before->sections.size(), m_original.sections.size());

    binary::ErrorOr<import::BankContents> contents = import::readBank(bank, Password);
    QVERIFY2(contents.hasValue(), qPrintable(contents.errorMessage()));
    for (int other = 0; other < 4; ++other) {
        const QList<import::Question> &questions = contents->sections[other];
        // Sections other than the chosen one keep the original size and first question.
        if (other != section) {
            QCOMPARE(questions.size(), m_original.sections[other].size());
            QCOMPARE(questions.first().question, m_original.sections[other].first().question);
            continue;
        }
        QCOMPARE(questions.size(), count);
        // When appending, the section must still open with the bank's own first question.
        if (append)
            QCOMPARE(questions.first().question, m_original.sections[other].first().question);
        QCOMPARE(questions[firstImported].question, question);
        QCOMPARE(questions[firstImported].answer, answer);
    }
}

void TestImportDialog::showsWhatTheFileIs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("details");
    // False for the Anki kinds in the rows below: only spreadsheet text lets the user change the
    // header row.
    QTest::addColumn<bool>("header"); // the header box can be changed
    QTest::addColumn<QString>("status");
    QTest::newRow("utf-8") << "header-utf8.csv" << "Spreadsheet text (CSV or TSV), UTF-8" << true << "5 lines";
    QTest::newRow("windows-1252") << "noheader-cp1252.csv" << "Spreadsheet text (CSV or TSV), Windows-1252" << true
                                  << "5 lines";
    QTest::newRow("utf-16") << "unicode-text.txt" << "Spreadsheet text (CSV or TSV), UTF-16 little-endian (byte order mark)"
                            << true << "5 lines";
    QTest::newRow("deck with media") << "legacy.apkg" << "Anki deck package" << false << "2 media files";
    QTest::newRow("note export") << "anki-notes.txt" << "Anki note export, UTF-8" << false << "3 lines";
}

void TestImportDialog::showsWhatTheFileIs()
{
    QFETCH(QString, file);
    QFETCH(QString, details);
    QFETCH(bool, header);
    QFETCH(QString, status);
    ImportDialog dialog(m_bank, Password);
    dialog.show();
    readInto(dialog, fixture(file));
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(dialog.detailsLabel->text(), details);
    QCOMPARE(dialog.headerBox->isEnabled(), header);
    QVERIFY2(dialog.statusLabel->text().contains(status), qPrintable(dialog.statusLabel->text()));
    // The file box shows the full path that was read.
    QCOMPARE(dialog.fileBox->text(), fixture(file));

    // A name typed over it is read with Load.
    dialog.fileBox->setText(fixture(QStringLiteral("cards.tsv")));
    QTest::mouseClick(dialog.loadButton, Qt::LeftButton);
    QVERIFY(waitForWork(dialog));
    QCOMPARE(dialog.detailsLabel->text(), QStringLiteral("Spreadsheet text (CSV or TSV), UTF-8"));
    // cards.tsv, read after another file, replaces the preview with its own 5 rows.
    QCOMPARE(dialog.preview->rowCount(), 5);
}

void TestImportDialog::headerRowAndColumnsAreChosen()
{
    ImportDialog dialog(m_bank, Password);
    dialog.show();
    readInto(dialog, fixture(QStringLiteral("columns.csv")));
    // ID, Topic, Answer, Question: the named columns are suggested.
    QVERIFY(dialog.headerBox->isChecked());
    QCOMPARE(dialog.questionColumnBox->currentText(), QStringLiteral("Question"));
    QCOMPARE(dialog.answerColumnBox->currentText(), QStringLiteral("Answer"));
    QCOMPARE(dialog.preview->columnCount(), 4);
    // The preview marks the chosen role after the column title, so column 3 reads "Question
    // (question)".
    QCOMPARE(dialog.preview->horizontalHeaderItem(3)->text(), QStringLiteral("Question (question)"));
    QCOMPARE(dialog.preview->rowCount(), 5);
    QCOMPARE(dialog.preview->item(0, 3)->text(), QStringLiteral("What does TCP stand for?"));

    // Without the header row its titles become the first row of the preview.
    QTest::mouseClick(dialog.headerBox, Qt::LeftButton, {}, boxCorner(dialog.headerBox));
    QVERIFY(waitForWork(dialog));
    QVERIFY(!dialog.headerBox->isChecked());
    // The 5 data rows plus the title row make 6, and the column choices fall back to numbered
    // names.
    QCOMPARE(dialog.preview->rowCount(), 6);
    QCOMPARE(dialog.preview->item(0, 3)->text(), QStringLiteral("Question"));
    QCOMPARE(dialog.questionColumnBox->itemText(0), QStringLiteral("Column 1"));
    // A second click restores the header; each toggle starts a new read, which is waited on.
    QTest::mouseClick(dialog.headerBox, Qt::LeftButton, {}, boxCorner(dialog.headerBox));
    QVERIFY(waitForWork(dialog));
    QVERIFY(dialog.headerBox->isChecked());

    // The topic as the answer: the user's choice of columns is what is written.
    dialog.answerColumnBox->setCurrentIndex(1);
    // Index 1 is the Topic column, so the preview relabels it as the answer.
    QCOMPARE(dialog.preview->horizontalHeaderItem(1)->text(), QStringLiteral("Topic (answer)"));
    QTest::mouseClick(dialog.importButton, Qt::LeftButton);
    QVERIFY(waitForWork(dialog));
    QCOMPARE(m_messages, QStringList());
    binary::ErrorOr<import::BankContents> contents = import::readBank(dialog.bankPath(), Password);
    QVERIFY2(contents.hasValue(), qPrintable(contents.errorMessage()));
    QCOMPARE(contents->sections[0].first().question, QStringLiteral("What does TCP stand for?"));
    // The first row's topic "net" is stored as the answer, so the chosen column is what gets
    // written.
    QCOMPARE(contents->sections[0].first().answer, QStringLiteral("net"));

    // The same column for both is refused with a message, and nothing is written.
    ImportDialog again(m_bank, Password);
    again.show();
    readInto(again, fixture(QStringLiteral("columns.csv")));
    // Index 3 is the Question column, already the question choice, so both roles now name one
    // column.
    again.answerColumnBox->setCurrentIndex(3);
    const QStringList before = writtenBanks();
    QTest::mouseClick(again.importButton, Qt::LeftButton);
    QVERIFY(waitForWork(again));
    QCOMPARE(m_messages.size(), 1);
    // The message begins with the file name alone, not its folder.
    QVERIFY(m_messages.first().startsWith(QStringLiteral("columns.csv: ")));
    QCOMPARE(writtenBanks(), before);
    // After a refusal the dialog stays open for another choice.
    QVERIFY(again.isVisible());
}

void TestImportDialog::reportsBadFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("readable"); // the fault shows only at the import
    QTest::addColumn<QString>("message");
    QTest::newRow("empty question") << "empty-question.csv" << true << "empty-question.csv: line 4: empty question";
    QTest::newRow("missing answer") << "missing-answer.csv" << true << "missing-answer.csv: line 4: missing answer";
    QTest::newRow("duplicate id") << "duplicate-id.csv" << true << "duplicate-id.csv: line 4: duplicate ID 1 (first on line 2)";
    QTest::newRow("empty answer in a deck") << "empty-answer.apkg" << true << "empty-answer.apkg: note 2: missing answer";
    QTest::newRow("broken zip") << "truncated.apkg" << false << "truncated.apkg: ";
    QTest::newRow("broken database") << "not-sqlite.apkg" << false << "not-sqlite.apkg: ";
    QTest::newRow("500 MB file") << "huge.csv" << false << "huge.csv: ";
    // A file that does not exist is matched only by its name; the rest of the text is not checked.
    QTest::newRow("no such file") << "nothing-here.csv" << false << "nothing-here.csv";
}

void TestImportDialog::reportsBadFiles()
{
    QFETCH(QString, file);
    QFETCH(bool, readable);
    QFETCH(QString, message);
    QString path = fixture(file);
    if (file == u"huge.csv") {
        // Sparse: 500 MB on paper, nothing on the disk.
        path = m_home.filePath(file);
        QFile huge(path);
        // resize extends the file without writing any data, so 500 MB are claimed at once; a
        // failed resize fails the test.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(500LL * 1024 * 1024));
    }
    ImportDialog dialog(m_bank, Password);
    dialog.show();
    readInto(dialog, path);
    if (readable) {
        QCOMPARE(m_messages, QStringList());
        QTest::mouseClick(dialog.importButton, Qt::LeftButton);
        QVERIFY(waitForWork(dialog));
    } else {
        QVERIFY(!dialog.importButton->isEnabled());
    }
    QCOMPARE(m_messages.size(), 1);
    // The message names the file, and the line where one is at fault.
    QVERIFY2(m_messages.first().contains(message), qPrintable(m_messages.first()));
    QVERIFY(m_messages.first().size() >= message.size());
    // The status label shows the same text as the message box.
    QCOMPARE(dialog.statusLabel->text(), m_messages.first());
    QVERIFY(dialog.isVisible());
    QCOMPARE(writtenBanks(), QStringList());
    // The large file lives in the temporary home, not among the fixtures, and is removed after the
    // check.
    if (file == u"huge.csv")
        QFile::remove(path);
}

void TestImportDialog::progressMovesOnLargeFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("deck of 20,000 notes") << "big.apkg";
    QTest::newRow("spreadsheet of 20,000 rows") << "big.csv";
}

// The bar moves while a large file is read, not only at its end.
void TestImportDialog::progressMovesOnLargeFiles()
{
    QFETCH(QString, file);
    ImportDialog dialog(m_bank, Password);
    dialog.show();
    // The spy records every value the bar takes during the read.
    QSignalSpy moved(dialog.progressBar, &QProgressBar::valueChanged);
    readInto(dialog, fixture(file));
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(dialog.progressBar->value(), dialog.progressBar->maximum());
    // At least one value strictly between 0 and the maximum shows the bar moved during the read; a
    // bar that jumped from 0 straight to full would fail here.
    const bool between = std::any_of(moved.cbegin(), moved.cend(), [&dialog](const QList<QVariant> &value) {
        return value.first().toInt() > 0 && value.first().toInt() < dialog.progressBar->maximum();
    });
    QVERIFY(between);
    // The status begins with the row count in the user's locale followed by a space, such as
    // "20,000 " under English number formatting.
    QVERIFY2(dialog.statusLabel->text().startsWith(QLocale().toString(20000) + u' '), qPrintable(dialog.statusLabel->text()));
}

void TestImportDialog::cancelLeavesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("whileReading");
    // Rows reading true cancel during the read; the others cancel during the write started by
    // Import, the small bank being the case where the work may already be done.
    QTest::newRow("reading a large deck") << "big.apkg" << true;
    QTest::newRow("reading a large spreadsheet") << "big.csv" << true;
    QTest::newRow("writing a large deck's bank") << "big.apkg" << false;
    QTest::newRow("writing a small bank") << "header-utf8.csv" << false;
}

// Cancel counts whenever it comes before the work is over: the work may
// have finished on its thread, and still nothing is kept.
void TestImportDialog::cancelLeavesNothing()
{
    QFETCH(QString, file);
    QFETCH(bool, whileReading);
    ImportDialog dialog(m_bank, Password);
    QSignalSpy written(&dialog, &ImportDialog::bankWritten);
    dialog.show();
    if (whileReading) {
        dialog.readFile(fixture(file));
        // Right after readFile returns, the large file is still being read, so the click that
        // follows is a cancellation.
        QVERIFY(dialog.isBusy());
        QVERIFY(!dialog.importButton->isEnabled());
        QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
        QVERIFY(waitForWork(dialog));
        QVERIFY(!dialog.importButton->isEnabled());
        // A cancelled read leaves an empty preview and Import disabled.
        QCOMPARE(dialog.preview->rowCount(), 0);
    } else {
        readInto(dialog, fixture(file));
        QTest::mouseClick(dialog.importButton, Qt::LeftButton);
        QVERIFY(dialog.isBusy());
        QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
        QVERIFY(waitForWork(dialog));
        // A cancelled write keeps the file that was read, so Import is enabled for another try.
        QVERIFY(dialog.importButton->isEnabled());
    }
    // Any cancel resets the bar to 0.
    QCOMPARE(dialog.progressBar->value(), 0);
    QVERIFY2(dialog.statusLabel->text().contains(QStringLiteral("cancelled")), qPrintable(dialog.statusLabel->text()));
    QCOMPARE(m_messages, QStringList());
    QVERIFY(dialog.isVisible());
    QCOMPARE(written.size(), 0);
    QCOMPARE(writtenBanks(), QStringList());

    // With nothing running, Cancel closes the window.
    QTest::mouseClick(dialog.cancelButton, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    // Closing through Cancel rejects the dialog.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(writtenBanks(), QStringList());
}

void TestImportDialog::worksByKeyboardAlone()
{
    ImportDialog dialog(m_bank, Password);
    QSignalSpy written(&dialog, &ImportDialog::bankWritten);
    QVERIFY(showActive(dialog));

    // The file box has the focus when the window opens, so typing needs no Tab first.
    QCOMPARE(QApplication::focusWidget(), dialog.fileBox);
    QTest::keyClicks(dialog.fileBox, fixture(QStringLiteral("header-utf8.csv")));
    QTest::keyClick(dialog.fileBox, Qt::Key_Return);
    QVERIFY(waitForWork(dialog));
    QCOMPARE(written.size(), 0); // Enter in the file box reads, it does not import
    QCOMPARE(dialog.preview->rowCount(), 5);

    // An access key presses its button as a click would, a moment later.
    QTest::keyClick(&dialog, Qt::Key_B, Qt::AltModifier);
    // QTRY waits for the delayed press; Alt+B picks section B, index 1.
    QTRY_COMPARE(dialog.section(), 1);
    QTest::keyClick(&dialog, Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(dialog.appendOption->isChecked());
    QTest::keyClick(&dialog, Qt::Key_I, Qt::AltModifier);
    // Either a written bank or a message ends the wait, so a failure reports its message rather
    // than timing out.
    QTRY_VERIFY_WITH_TIMEOUT(written.size() == 1 || !m_messages.isEmpty(), WorkTimeout);
    QCOMPARE(m_messages, QStringList());
    binary::ErrorOr<import::BankContents> contents = import::readBank(dialog.bankPath(), Password);
    QVERIFY2(contents.hasValue(), qPrintable(contents.errorMessage()));
    // Section B had 2 questions, so appending the file's 5 rows gives 7; the last answer checks
    // the UTF-8 text.
    QCOMPARE(contents->sections[1].size(), m_original.sections[1].size() + 5);
    QCOMPARE(contents->sections[1].last().answer, QStringLiteral("Ünïcödé ok"));
}

// A screen reader's user: the file name typed through the text interface,
// every choice made with the controls' actions.
void TestImportDialog::worksThroughAccessibility()
{
    ImportDialog dialog(m_bank, Password);
    QSignalSpy written(&dialog, &ImportDialog::bankWritten);
    QVERIFY(showActive(dialog));
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&dialog);
    QVERIFY(window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Import Questions"));

    QAccessibleInterface *file = accessibleNamed(window, QStringLiteral("Question file"));
    QVERIFY(file && file->editableTextInterface() && file->actionInterface());
    // The focus action must put the keyboard focus in the file box, as a screen reader would.
    file->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    QCOMPARE(QApplication::focusWidget(), dialog.fileBox);
    // Inserting at position 0 of the empty box types the whole path.
    file->editableTextInterface()->insertText(0, fixture(QStringLiteral("legacy.apkg")));
    QAccessibleInterface *load = accessibleNamed(window, QStringLiteral("Load"));
    QVERIFY(load && load->actionInterface());
    load->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Load may already be done by the first check, so either a running read or a filled preview
    // passes.
    QTRY_VERIFY(dialog.isBusy() || dialog.preview->rowCount() > 0);
    QVERIFY(waitForWork(dialog));
    QAccessibleInterface *sectionC = accessibleNamed(window, QStringLiteral("Section C"));
    QVERIFY(sectionC && sectionC->actionInterface());
    QCOMPARE(m_messages, QStringList());
    // The deck gives 4 questions, the same 4 that are added to section C below.
    QCOMPARE(dialog.preview->rowCount(), 4);
    // The labels are read by their text.
    QAccessibleInterface *details = accessibleNamed(window, QStringLiteral("Anki deck package"));
    QVERIFY(details);
    // The details label takes the detected kind as its name and "Kind of file" as its description.
    QCOMPARE(details->text(QAccessible::Description), QStringLiteral("Kind of file"));
    // The status label is found by whatever text it shows.
    QVERIFY(accessibleNamed(window, dialog.statusLabel->text()));

    sectionC->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(dialog.section(), 2);
    // Pressing the section radio must also show as checked in the accessible state.
    QVERIFY(sectionC->state().checked);
    QAccessibleInterface *add = accessibleNamed(window, QStringLiteral("Add the new ones after them"));
    QVERIFY(add && add->actionInterface());
    // The toggle action on the append radio checks it.
    add->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(dialog.appendOption->isChecked());
    QAccessibleInterface *import = accessibleNamed(window, QStringLiteral("Import"));
    QVERIFY(import && import->actionInterface());
    import->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY_WITH_TIMEOUT(written.size() == 1 || !m_messages.isEmpty(), WorkTimeout);
    QCOMPARE(m_messages, QStringList());
    binary::ErrorOr<import::BankContents> contents = import::readBank(dialog.bankPath(), Password);
    QVERIFY2(contents.hasValue(), qPrintable(contents.errorMessage()));
    // Section C had 4 questions, so appending the deck's 4 gives 8.
    QCOMPARE(contents->sections[2].size(), m_original.sections[2].size() + 4);
}

// A screen reader names every control: by its own caption, by the label
// whose buddy it is, or by an accessible name.
void TestImportDialog::everyControlIsNamed()
{
    ImportDialog dialog(m_bank, Password);
    dialog.show();
    // Maps each control to the text of the label whose buddy it is.
    QHash<QWidget *, QString> buddies;
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        if (label->buddy())
            buddies.insert(label->buddy(), label->text());
    }
    const QList<QWidget *> controls = {dialog.fileBox, dialog.loadButton, dialog.browseButton, dialog.headerBox, dialog.questionColumnBox,
                                       dialog.answerColumnBox, dialog.preview, dialog.sectionOptions[0],
                                       dialog.sectionOptions[3], dialog.replaceOption,
                                       dialog.appendOption, dialog.importButton, dialog.cancelButton, dialog.progressBar};
    for (QWidget *control : controls) {
        const QString name = control->accessibleName();
        auto *button = qobject_cast<QAbstractButton *>(control);
        // A button may go by its caption alone; the objectName names the failing control in the
        // message.
        QVERIFY2(!name.isEmpty() || (button && !button->text().isEmpty()), qPrintable(control->objectName()));
    }
    // Every box has a label with an access key.
    for (QWidget *box : std::initializer_list<QWidget *>{dialog.fileBox, dialog.questionColumnBox, dialog.answerColumnBox,
                                                         dialog.preview}) {
        // The "&" in a label's text marks its access key.
        QVERIFY2(buddies.value(box).contains(u'&'), qPrintable(box->objectName()));
    }
}

void TestImportDialog::newBanksNeverOverwrite()
{
    const QString folder = m_home.filePath(QStringLiteral("names"));
    QVERIFY(QDir().mkpath(folder));
    // The folder of the source file is dropped and its suffix becomes .mdb.
    QCOMPARE(importui::freeBankPath(folder, QStringLiteral("/somewhere/My deck.apkg")),
             QDir(folder).filePath(QStringLiteral("My deck.mdb")));
    // An empty file now takes the name My deck.mdb.
    QFile(QDir(folder).filePath(QStringLiteral("My deck.mdb"))).open(QIODevice::WriteOnly);
    // With My deck.mdb taken, the next free name adds " 2" before the suffix.
    QCOMPARE(importui::freeBankPath(folder, QStringLiteral("My deck.apkg")),
             QDir(folder).filePath(QStringLiteral("My deck 2.mdb")));
    // A hidden or nameless file still gives a visible name.
    QCOMPARE(importui::freeBankPath(folder, QStringLiteral(".csv")), QDir(folder).filePath(QStringLiteral("Questions.mdb")));
    // A name left empty falls back to Questions.mdb, and leading dots are not kept in the bank's
    // name.
    QCOMPARE(importui::freeBankPath(folder, QStringLiteral("..hidden.tsv")), QDir(folder).filePath(QStringLiteral("hidden.mdb")));

    // The import refuses a name that a file took in the meantime.
    importui::BankImport job;
    // The job names only an output, and that name is already held by the empty file above.
    job.output = QDir(folder).filePath(QStringLiteral("My deck.mdb"));
    const binary::ErrorOr<qsizetype> refused = importui::writeImportedBank(job);
    QVERIFY(refused.isError());
    // The file that held the name is still empty: it was not overwritten.
    QCOMPARE(QFileInfo(job.output).size(), 0);
}

// A window closed while a typed file name still has the focus reads
// nothing: the focus leaving the box as the window goes must not start work.
void TestImportDialog::closesWithANameTyped()
{
    {
        // The dialog is destroyed at the closing brace while the file box still has the focus and
        // a typed path.
        ImportDialog dialog(m_bank, Password);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.fileBox->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), dialog.fileBox);
        QTest::keyClicks(dialog.fileBox, fixture(QStringLiteral("header-utf8.csv")));
    }
    // No message and no bank show that destroying the dialog started no read.
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(writtenBanks(), QStringList());
}

QTEST_MAIN(TestImportDialog)
#include "tst_importdialog.moc"
