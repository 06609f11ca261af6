// Opening question banks of the user's own from the quiz window: the check
// that a file is a bank, its password (asked for, kept in a keyring that
// the test stands in for), the File menu's recent banks and the bank that
// opens at the next start.
#include "quizprogramfolder.h"

#include "character/loadcharacter.h"
#include "forms/messagebox.h"
#include "forms/picklist.h"
#include "forms/programfolder.h"
#include "forms/windowregistry.h"
#include "jet/datacontrol.h"
#include "jet/jet4writer.h"
#include "quiz/bankdialogs.h"
#include "quiz/bankkeyring.h"
#include "quiz/frmflash.h"
#include "quiz/frmprogress.h"
#include "quiz/quizprogress.h"
#include "quiz/recentbanks.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <deque>

#include <sys/stat.h>

namespace {

using quiztest::Password;

// A keyring in memory; it can be made to fail as a desktop without a
// secret service does.
class TestKeyring : public BankKeyring
{
public:
    // Counts every call in reads, even when broken, so a test can prove the keyring was never
    // asked. When broken it fails with the error text the tests look for. Otherwise it gives an
    // empty optional for a path with nothing kept, else the kept password.
    binary::ErrorOr<std::optional<QString>> readPassword(const QString &path) override
    {
        ++reads;
        if (broken)
            return binary::Error(QStringLiteral("no desktop keyring (secret service) is running"));
        const auto found = kept.constFind(path);
        return found == kept.cend() ? std::optional<QString>() : std::optional<QString>(*found);
    }
    // Fails the same way when broken. Otherwise it stores the password under the bank's path,
    // replacing any earlier one. Writes are not counted.
    binary::ErrorOr<void> writePassword(const QString &path, const QString &password) override
    {
        if (broken)
            return binary::Error(QStringLiteral("no desktop keyring (secret service) is running"));
        kept.insert(path, password);
        return {};
    }

    // Passwords by bank path. init clears it, and a test may fill it beforehand to stand for a
    // password remembered on an earlier run.
    QHash<QString, QString> kept;
    bool broken = false;
    // Reset by init and, within a test, just before the step whose keyring reads are to be
    // counted.
    int reads = 0;
};

// A bank whose questions name the bank, the table and the number:
// "own FlashA question 1".
jet::TableDefinition sectionOf(const QString &bank, const QString &table, int rows)
{
    // Prefixes columns 1 and 2 of every row with the bank name and a space. For example, bank
    // "locked" turns "FlashA question 1" into "locked FlashA question 1". The shown question then
    // tells which bank the quiz is on.
    jet::TableDefinition definition = quiztest::section(table, rows);
    for (QVariantList &row : definition.rows) {
        row[1] = bank + u' ' + row[1].toString();
        row[2] = bank + u' ' + row[2].toString();
    }
    return definition;
}

// The four sections a user's bank must hold. The banks missing some of them (noC.mdb, onlyA.mdb)
// make the error texts that name the missing tables.
const QStringList AllTables{QStringLiteral("FlashA"), QStringLiteral("FlashB"), QStringLiteral("FlashC"),
                            QStringLiteral("FlashD")};

} // namespace

// Each test scripts the dialogs ahead of time through the queues below and then reads what
// happened from the logs. initTestCase points every dialog, message box and keyring hook at these
// members.
class TestOpenBank : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void openBankFile_data();
    void openBankFile();
    void openFromTheMenuAsksForThePassword();
    void passwordKeptInTheKeyringOpensWithoutAsking();
    void withoutAKeyringThePasswordLastsTheRun();
    void cancelledPasswordKeepsTheBank();
    void recentBanks();
    void missingRecentBankIsDropped();
    void lastBankOpensAtTheNextStart();
    void lastBankAsksForItsPasswordAtTheStart();
    void lastBankThatFailsGivesWayToTheProgramsBank_data();
    void lastBankThatFailsGivesWayToTheProgramsBank();
    void progressWindowFollowsTheBank();
    void pipesNeverHangTheStart_data();
    void pipesNeverHangTheStart();
    void passwordDialogByKeyboard();
    void menuByKeyboardAndAccessibility();

private:
    // Only joins the name to the banks folder, so it also serves for files that do not exist, such
    // as nowhere.mdb.
    QString bankPath(const QString &name) const { return QDir(m_banks.path()).filePath(name); }
    bool writeBank(const QString &name, const QStringList &tables, const QString &password);
    frmFlash *openQuiz();
    void closeQuiz();
    QStringList spoken() const;
    // The File menu's bank items act once the menu is done with the press.
    void trigger(QAction *action)
    {
        action->trigger();
        // Delivers the queued method calls posted to the quiz. Without this the bank would not yet
        // be open when the test checks it.
        QCoreApplication::sendPostedEvents(quiz, QEvent::MetaCall);
    }
    QString shownQuestion() const { return quiz->Text1->toPlainText(); }

    QTemporaryDir m_folder; // the program's folder
    QTemporaryDir m_home;   // the user's own settings and files
    QTemporaryDir m_banks;  // banks of the user's own
    QString m_characterPath;
    TestKeyring m_keyring;
    // Each file dialog takes the front answer. An empty queue answers nullopt, the same as a
    // cancelled dialog.
    std::deque<std::optional<QString>> m_fileAnswers;
    // Same rule as the file answers: nullopt, or an empty queue, means the password prompt was
    // cancelled.
    std::deque<std::optional<BankPasswordAnswer>> m_passwordAnswers;
    // The first prompt for a bank gets an empty problem. A retry after a wrong password gets "Not
    // a valid password.".
    QStringList m_passwordProblems; // what each password prompt said was wrong
    QStringList m_messages;
    // Every request made to the character, with its argument. spoken() keeps only the "Speak"
    // ones.
    QList<QPair<QString, QString>> m_requests;
    frmFlash *quiz = nullptr;
};

// Names every table's rows after the file's base name ("deck3.mdb" gives "deck3"). FlashB gets 120
// rows and the others 3, so a test can check that a long section offers all 120 questions. On
// failure it logs the writer's message and returns false.
bool TestOpenBank::writeBank(const QString &name, const QStringList &tables, const QString &password)
{
    QList<jet::TableDefinition> definitions;
    for (const QString &table : tables)
        definitions.append(sectionOf(QFileInfo(name).baseName(), table, table == QLatin1String("FlashB") ? 120 : 3));
    const jet::Status written = jet::writeJet4Database(bankPath(name), definitions, password);
    if (!written)
        qWarning("%s", qPrintable(written.errorMessage()));
    return bool(written);
}

void TestOpenBank::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY(m_home.isValid());
    QVERIFY(m_banks.isValid());
    // Points config and data at the temporary home, so banks.ini and the record land there and not
    // in the real user's folders.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(m_home.path()).filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(m_home.path()).filePath(QStringLiteral("data"))));

    const QDir folder(m_folder.path());
    // The program's own bank has only FlashA and FlashB, 40 rows each, under the program's
    // password. Its questions read "program FlashA question n".
    QVERIFY(jet::writeJet4Database(folder.filePath(QStringLiteral("Vantreldemo.mdb")),
                                   {sectionOf(QStringLiteral("program"), QStringLiteral("FlashA"), 40),
                                    sectionOf(QStringLiteral("program"), QStringLiteral("FlashB"), 40)},
                                   QString::fromLatin1(Password)));
    m_characterPath = quiztest::writeProgramFiles(folder, Password, 120);
    QVERIFY(!m_characterPath.isEmpty());

    QVERIFY(writeBank(QStringLiteral("open.mdb"), AllTables, QString()));
    // The "wrong password" row of openBankFile_data differs from this password only in the case of
    // its first letter.
    QVERIFY(writeBank(QStringLiteral("locked.mdb"), AllTables, QStringLiteral("s3cret;pwd=x")));
    // Banks the import writes carry the program's bank password.
    QVERIFY(writeBank(QStringLiteral("imported.mdb"), AllTables, QString::fromLatin1(Password)));
    QVERIFY(writeBank(QStringLiteral("noC.mdb"),
                      {QStringLiteral("FlashA"), QStringLiteral("FlashB"), QStringLiteral("FlashD")}, QString()));
    QVERIFY(writeBank(QStringLiteral("onlyA.mdb"), {QStringLiteral("FlashA")}, QString()));
    // Six banks for the recent-list test, one more than the list keeps there (recentBanks expects
    // MaxCount entries after six opens).
    for (int i = 1; i <= 6; ++i)
        QVERIFY(writeBank(QStringLiteral("deck%1.mdb").arg(i), AllTables, QString()));
    // A text file with an .mdb name, so the bank check must look inside the file and not at the
    // extension.
    QFile text(bankPath(QStringLiteral("notes.mdb")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("Question,Answer\nWhat is two and two?,Four\n");
    text.close();

    forms::setProgramFolderOverride(m_folder.path());
    forms::setMessageBoxHandler([this](const QString &message) { m_messages << message; });
    character::setFileDialog([this](QWidget *, const QString &, const QString &) {
        return std::optional<QString>(m_characterPath);
    });
    character::setRequestLog([this](const QString &request, const QString &argument) {
        m_requests.append({request, argument});
    });
    // Pops the next scripted file answer. An empty queue answers nullopt.
    setBankFileDialog([this](QWidget *, const QString &) {
        std::optional<QString> answer;
        if (!m_fileAnswers.empty()) {
            answer = m_fileAnswers.front();
            m_fileAnswers.pop_front();
        }
        return answer;
    });
    // Logs the problem text of each prompt, then pops the next scripted answer the same way.
    setBankPasswordPrompt([this](QWidget *, const QString &, const QString &problem) {
        m_passwordProblems << problem;
        std::optional<BankPasswordAnswer> answer;
        if (!m_passwordAnswers.empty()) {
            answer = m_passwordAnswers.front();
            m_passwordAnswers.pop_front();
        }
        return answer;
    });
    // The keyring is a member, so it lives until cleanupTestCase unsets it.
    setBankKeyring(&m_keyring);
    // Registering lets WindowRegistry::show make the quiz window in openQuiz.
    forms::WindowRegistry::instance().registerWindow<frmFlash>();
}

// Resets every log, queue and keyring field so no test sees another test's answers or passwords.
void TestOpenBank::init()
{
    // Every test starts as a new user does: no recent banks, nothing kept.
    QFile::remove(QDir(m_home.path()).filePath(QStringLiteral("config/parlenta/banks.ini")));
    m_keyring.kept.clear();
    m_keyring.broken = false;
    m_keyring.reads = 0;
    m_fileAnswers.clear();
    m_passwordAnswers.clear();
    m_passwordProblems.clear();
    m_messages.clear();
    m_requests.clear();
}

// Closing after every test means the next openQuiz builds a fresh window that reads banks.ini as
// at a program start.
void TestOpenBank::cleanup()
{
    closeQuiz();
}

void TestOpenBank::cleanupTestCase()
{
    // The hooks installed in initTestCase capture this object, and the keyring is one of its
    // members. They are reset so nothing points into the test object after it is gone.
    setBankKeyring(nullptr);
    setBankFileDialog({});
    setBankPasswordPrompt({});
}

frmFlash *TestOpenBank::openQuiz()
{
    // Showing the window is the start the tests mean. Per lastBankOpensAtTheNextStart, the window
    // then reopens the last bank from the saved list.
    quiz = forms::WindowRegistry::instance().show<frmFlash>();
    return quiz;
}

void TestOpenBank::closeQuiz()
{
    // Unloads every window, the progress window included. Posting DeferredDelete then destroys
    // them before the next openQuiz, so no old window outlives a simulated restart. quiz is nulled
    // because it would dangle.
    forms::WindowRegistry::instance().unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    quiz = nullptr;
}

QStringList TestOpenBank::spoken() const
{
    QStringList texts;
    for (const auto &[request, argument] : m_requests) {
        if (request == QLatin1String("Speak"))
            texts << argument;
    }
    return texts;
}

// A non-empty problem must appear in the error message. For a text file or a missing file the only
// check is that the message names the file.
void TestOpenBank::openBankFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("problem"); // empty: the bank opens

    QTest::newRow("no password") << "open.mdb" << "" << "";
    QTest::newRow("password") << "locked.mdb" << "s3cret;pwd=x" << "";
    QTest::newRow("wrong password") << "locked.mdb" << "S3cret;pwd=x" << "Not a valid password.";
    QTest::newRow("password missing") << "locked.mdb" << "" << "Not a valid password.";
    QTest::newRow("without FlashC") << "noC.mdb" << "" << "it has no table FlashC.";
    QTest::newRow("only FlashA") << "onlyA.mdb" << "" << "it has no tables FlashB, FlashC, FlashD.";
    QTest::newRow("not a bank") << "notes.mdb" << "" << "notes.mdb";
    QTest::newRow("missing file") << "nowhere.mdb" << "" << "nowhere.mdb";
}

// First moves the program's bank to Section B. A failed open must leave exactly that state, while
// a successful one must start again on Section A, question 1.
void TestOpenBank::openBankFile()
{
    QFETCH(QString, file);
    QFETCH(QString, password);
    QFETCH(QString, problem);

    QVERIFY(openQuiz());
    const QString programBank = quiz->bankPath();
    QCOMPARE(QFileInfo(programBank).fileName(), QStringLiteral("Vantreldemo.mdb"));
    QTest::mouseClick(quiz->Command6, Qt::LeftButton);
    QCOMPARE(shownQuestion(), QStringLiteral("program FlashB question 1"));
    // Cleared so that spoken() holds only what the open announced.
    m_requests.clear();

    const QString path = bankPath(file);
    const binary::ErrorOr<void> opened = quiz->openBankFile(path, password);
    // The function reports nothing itself: its caller shows the message.
    QCOMPARE(m_messages, QStringList());
    if (!problem.isEmpty()) {
        QVERIFY(!opened);
        // The path is compared in native separators, as the message shows it to the user.
        QVERIFY2(opened.errorMessage().contains(QDir::toNativeSeparators(path)), qPrintable(opened.errorMessage()));
        QVERIFY2(opened.errorMessage().contains(problem), qPrintable(opened.errorMessage()));
        // The quiz stays where it was, on the bank it had.
        QCOMPARE(quiz->bankPath(), programBank);
        QCOMPARE(quiz->datPrimaryRS->DatabaseName(), programBank);
        QCOMPARE(quiz->Text5->text(), QStringLiteral("Section B"));
        QCOMPARE(shownQuestion(), QStringLiteral("program FlashB question 1"));
        QCOMPARE(spoken(), QStringList());
        QVERIFY(quiz->recentBankActions.isEmpty());
        // A failed open must not write the recent list at all.
        QVERIFY(!QFileInfo::exists(QDir(m_home.path()).filePath(QStringLiteral("config/parlenta/banks.ini"))));
        return;
    }
    QVERIFY2(opened, qPrintable(opened.errorMessage()));
    const QString bank = QFileInfo(file).baseName();
    QCOMPARE(quiz->bankPath(), path);
    QCOMPARE(quiz->Text5->text(), QStringLiteral("Section A"));
    QCOMPARE(quiz->Text3->text(), QStringLiteral("1"));
    QCOMPARE(shownQuestion(), bank + QStringLiteral(" FlashA question 1"));
    QVERIFY(quiz->Text1->isVisible());
    // Announced as a section change is.
    QCOMPARE(spoken(), (QStringList{QStringLiteral("Section (A)"), bank + QStringLiteral(" FlashA question 1")}));
    // A section of 120 questions offers all of them.
    QTest::mouseClick(quiz->Command6, Qt::LeftButton);
    // 120 because writeBank gives FlashB 120 rows, and Command6 switches to that section.
    QCOMPARE(quiz->Combo1->count(), 120);
    // Reads the saved list back from banks.ini under the temporary config folder.
    const binary::ErrorOr<RecentBanks> banks = readRecentBanks();
    QVERIFY2(banks, qPrintable(banks.errorMessage()));
    QCOMPARE(banks->last, path);
    QCOMPARE(quiz->recentBankActions.size(), 1);
    QCOMPARE(quiz->recentBankActions.first()->data().toString(), path);
}

// Two scripted passwords: the first is wrong and the second right, with "remember" ticked. The
// prompt must come back once with the reason and then open the bank. The password must reach the
// keyring, and no file in the config folder may hold its text.
void TestOpenBank::openFromTheMenuAsksForThePassword()
{
    QVERIFY(openQuiz());
    const QString path = bankPath(QStringLiteral("locked.mdb"));
    m_fileAnswers.push_back(path);
    m_passwordAnswers.push_back(BankPasswordAnswer{QStringLiteral("guess"), true});
    m_passwordAnswers.push_back(BankPasswordAnswer{QStringLiteral("s3cret;pwd=x"), true});
    trigger(quiz->openBankAction);

    // A wrong password is asked for again, saying why.
    QCOMPARE(m_passwordProblems, (QStringList{QString(), QStringLiteral("Not a valid password.")}));
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(quiz->bankPath(), path);
    QCOMPARE(shownQuestion(), QStringLiteral("locked FlashA question 1"));
    // Kept in the keyring, never in a settings file.
    QCOMPARE(m_keyring.kept.value(path), QStringLiteral("s3cret;pwd=x"));
    const QDir config(QDir(m_home.path()).filePath(QStringLiteral("config/parlenta")));
    for (const QString &name : config.entryList(QDir::Files)) {
        QFile settings(config.filePath(name));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY2(!settings.readAll().contains("s3cret"), qPrintable(name));
    }
}

// A password already kept for the bank means no prompt at all.
void TestOpenBank::passwordKeptInTheKeyringOpensWithoutAsking()
{
    const QString path = bankPath(QStringLiteral("locked.mdb"));
    m_keyring.kept.insert(path, QStringLiteral("s3cret;pwd=x"));
    QVERIFY(openQuiz());
    m_fileAnswers.push_back(path);
    trigger(quiz->openBankAction);
    QCOMPARE(m_passwordProblems, QStringList());
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(quiz->bankPath(), path);

    // A bank under the program's bank password, as the import writes them,
    // opens without a word and without asking the keyring.
    m_keyring.reads = 0;
    m_fileAnswers.push_back(bankPath(QStringLiteral("imported.mdb")));
    trigger(quiz->openBankAction);
    QCOMPARE(m_passwordProblems, QStringList());
    QCOMPARE(m_keyring.reads, 0);
    QCOMPARE(shownQuestion(), QStringLiteral("imported FlashA question 1"));
}

// With the keyring failing, the user is told once, naming the keyring and its error. The typed
// password is held for the rest of the run, so reopening the bank through the recent list does not
// prompt again: problems stay at 1 and messages at 1.
void TestOpenBank::withoutAKeyringThePasswordLastsTheRun()
{
    m_keyring.broken = true;
    QVERIFY(openQuiz());
    const QString path = bankPath(QStringLiteral("locked.mdb"));
    m_fileAnswers.push_back(path);
    m_passwordAnswers.push_back(BankPasswordAnswer{QStringLiteral("s3cret;pwd=x"), true});
    trigger(quiz->openBankAction);
    QCOMPARE(quiz->bankPath(), path);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QLatin1String("keyring")), qPrintable(m_messages.first()));
    QVERIFY2(m_messages.first().contains(QLatin1String("no desktop keyring")), qPrintable(m_messages.first()));

    // Back to another bank and again to this one: not asked a second time.
    m_fileAnswers.push_back(bankPath(QStringLiteral("open.mdb")));
    trigger(quiz->openBankAction);
    QCOMPARE(quiz->recentBankActions.size(), 2);
    // Latest first, so index 1 is locked.mdb, opened before open.mdb.
    trigger(quiz->recentBankActions.at(1));
    QCOMPARE(quiz->bankPath(), path);
    QCOMPARE(m_passwordProblems.size(), 1);
    QCOMPARE(m_messages.size(), 1);
}

// A cancelled password prompt leaves the quiz on its bank without a message. A bank missing FlashC
// gives one message naming the file and the table. A cancelled file dialog adds nothing.
void TestOpenBank::cancelledPasswordKeepsTheBank()
{
    QVERIFY(openQuiz());
    const QString programBank = quiz->bankPath();
    m_fileAnswers.push_back(bankPath(QStringLiteral("locked.mdb")));
    m_passwordAnswers.push_back(std::nullopt);
    trigger(quiz->openBankAction);
    QCOMPARE(m_passwordProblems.size(), 1);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(quiz->bankPath(), programBank);

    // A file that is no bank is reported by name, and the quiz stays.
    m_fileAnswers.push_back(bankPath(QStringLiteral("noC.mdb")));
    trigger(quiz->openBankAction);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QLatin1String("noC.mdb")), qPrintable(m_messages.first()));
    QVERIFY2(m_messages.first().contains(QLatin1String("FlashC")), qPrintable(m_messages.first()));
    QCOMPARE(quiz->bankPath(), programBank);

    // A cancelled file dialog does nothing.
    m_fileAnswers.push_back(std::nullopt);
    trigger(quiz->openBankAction);
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(quiz->bankPath(), programBank);
}

// After decks 1 to 6 the list holds the latest MaxCount, latest first. Index i holds deck(6-i)
// with access key i+1, for example index 0 is "&1 deck6.mdb". Index 3 is deck3, and picking it
// moves it to the head, with deck6 second.
void TestOpenBank::recentBanks()
{
    QVERIFY(openQuiz());
    for (int i = 1; i <= 6; ++i)
        QVERIFY(quiz->openBankFile(bankPath(QStringLiteral("deck%1.mdb").arg(i)), QString()));
    // The five latest, latest first, each with its number as access key.
    QCOMPARE(quiz->recentBankActions.size(), RecentBanks::MaxCount);
    for (int i = 0; i < RecentBanks::MaxCount; ++i) {
        QAction *action = quiz->recentBankActions.at(i);
        QCOMPARE(action->data().toString(), bankPath(QStringLiteral("deck%1.mdb").arg(6 - i)));
        QVERIFY2(action->text().startsWith(QStringLiteral("&%1 deck%2.mdb").arg(i + 1).arg(6 - i)),
                 qPrintable(action->text()));
        QVERIFY(quiz->findChild<QMenu *>(QStringLiteral("File"))->actions().contains(action));
    }
    // Picking one opens it and brings it to the head of the list.
    trigger(quiz->recentBankActions.at(3));
    QCOMPARE(quiz->bankPath(), bankPath(QStringLiteral("deck3.mdb")));
    QCOMPARE(shownQuestion(), QStringLiteral("deck3 FlashA question 1"));
    QCOMPARE(quiz->recentBankActions.first()->data().toString(), bankPath(QStringLiteral("deck3.mdb")));
    QCOMPARE(quiz->recentBankActions.at(1)->data().toString(), bankPath(QStringLiteral("deck6.mdb")));
    QCOMPARE(m_messages, QStringList());

    // The list lasts: a new quiz window (as at the next start) shows it.
    closeQuiz();
    QVERIFY(openQuiz());
    QCOMPARE(quiz->recentBankActions.size(), RecentBanks::MaxCount);
    QCOMPARE(quiz->recentBankActions.first()->data().toString(), bankPath(QStringLiteral("deck3.mdb")));
}

// The list is [open, gone] after the two opens, and gone.mdb is then deleted. Picking it reports
// its name and keeps open.mdb. It is dropped from both the menu and the saved list.
void TestOpenBank::missingRecentBankIsDropped()
{
    QVERIFY(writeBank(QStringLiteral("gone.mdb"), AllTables, QString()));
    QVERIFY(openQuiz());
    QVERIFY(quiz->openBankFile(bankPath(QStringLiteral("gone.mdb")), QString()));
    QVERIFY(quiz->openBankFile(bankPath(QStringLiteral("open.mdb")), QString()));
    QVERIFY(QFile::remove(bankPath(QStringLiteral("gone.mdb"))));
    QCOMPARE(quiz->recentBankActions.size(), 2);
    trigger(quiz->recentBankActions.at(1));
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QLatin1String("gone.mdb")), qPrintable(m_messages.first()));
    QCOMPARE(quiz->bankPath(), bankPath(QStringLiteral("open.mdb")));
    QCOMPARE(quiz->recentBankActions.size(), 1);
    const binary::ErrorOr<RecentBanks> banks = readRecentBanks();
    QVERIFY(banks);
    QCOMPARE(banks->recent, QStringList{bankPath(QStringLiteral("open.mdb"))});
}

// "Remember" is ticked, so the next start reopens locked.mdb with the password from the keyring.
// The prompt count stays at 1, and the usual greeting is spoken first.
void TestOpenBank::lastBankOpensAtTheNextStart()
{
    const QString path = bankPath(QStringLiteral("locked.mdb"));
    QVERIFY(openQuiz());
    m_fileAnswers.push_back(path);
    m_passwordAnswers.push_back(BankPasswordAnswer{QStringLiteral("s3cret;pwd=x"), true});
    trigger(quiz->openBankAction);
    QCOMPARE(quiz->bankPath(), path);
    closeQuiz();
    m_requests.clear();

    // The password comes from the keyring; the quiz starts as it always
    // does, on section A of that bank.
    QVERIFY(openQuiz());
    QCOMPARE(m_passwordProblems.size(), 1);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(quiz->bankPath(), path);
    QCOMPARE(shownQuestion(), QStringLiteral("locked FlashA question 1"));
    QCOMPARE(spoken().first(), QStringLiteral("Welcome to the Parlenta for Lumacore 1.8 Vantrel Certified "
                                              "Administration, Please select a Section to start."));
    QTest::mouseClick(quiz->Command6, Qt::LeftButton);
    QCOMPARE(quiz->Combo1->count(), 120);
    // The learner's progress window reads the same bank with its password.
    QCOMPARE(quiz->datPrimaryRS->DatabaseName(), path);
}

// "Remember" unticked leaves the keyring empty. Each later start asks again: the second prompt is
// cancelled and falls back to the program's bank silently, and the third opens the bank.
void TestOpenBank::lastBankAsksForItsPasswordAtTheStart()
{
    const QString path = bankPath(QStringLiteral("locked.mdb"));
    QVERIFY(openQuiz());
    m_fileAnswers.push_back(path);
    m_passwordAnswers.push_back(BankPasswordAnswer{QStringLiteral("s3cret;pwd=x"), false});
    trigger(quiz->openBankAction);
    QCOMPARE(quiz->bankPath(), path);
    QVERIFY(m_keyring.kept.isEmpty());
    closeQuiz();

    // Not remembered: the next start asks. Cancelled, the program's own
    // bank opens without a word, and the start after that asks again.
    m_passwordAnswers.push_back(std::nullopt);
    QVERIFY(openQuiz());
    QCOMPARE(m_passwordProblems.size(), 2);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(QFileInfo(quiz->bankPath()).fileName(), QStringLiteral("Vantreldemo.mdb"));
    closeQuiz();

    m_passwordAnswers.push_back(BankPasswordAnswer{QStringLiteral("s3cret;pwd=x"), false});
    QVERIFY(openQuiz());
    QCOMPARE(m_passwordProblems.size(), 3);
    QCOMPARE(quiz->bankPath(), path);
    QCOMPARE(shownQuestion(), QStringLiteral("locked FlashA question 1"));
    QCOMPARE(m_messages, QStringList());
}

void TestOpenBank::lastBankThatFailsGivesWayToTheProgramsBank_data()
{
    QTest::addColumn<QString>("damage"); // what becomes of the bank before the start
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("stillListed");

    QTest::newRow("removed") << "remove" << "no longer exists" << false;
    QTest::newRow("no longer a bank") << "overwrite" << "FlashC" << true;
}

// Removing the bank reports "no longer exists" and drops it from the list. Replacing it with a
// copy of noC.mdb reports the missing FlashC but keeps it listed. Either way the program's bank
// opens, and the second start adds no message.
void TestOpenBank::lastBankThatFailsGivesWayToTheProgramsBank()
{
    QFETCH(QString, damage);
    QFETCH(QString, problem);
    QFETCH(bool, stillListed);

    QVERIFY(writeBank(QStringLiteral("fragile.mdb"), AllTables, QString()));
    const QString path = bankPath(QStringLiteral("fragile.mdb"));
    QVERIFY(openQuiz());
    QVERIFY(quiz->openBankFile(path, QString()));
    closeQuiz();
    if (damage == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path));
    } else {
        // The bank is removed first because QFile::copy does not overwrite an existing file.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(bankPath(QStringLiteral("noC.mdb")), path));
    }

    QVERIFY(openQuiz());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QLatin1String("fragile.mdb")), qPrintable(m_messages.first()));
    QVERIFY2(m_messages.first().contains(problem), qPrintable(m_messages.first()));
    QCOMPARE(QFileInfo(quiz->bankPath()).fileName(), QStringLiteral("Vantreldemo.mdb"));
    QCOMPARE(shownQuestion(), QStringLiteral("program FlashA question 1"));
    QCOMPARE(quiz->recentBankActions.size(), stillListed ? 1 : 0);

    // Said once: the next start opens the program's bank straight away.
    closeQuiz();
    QVERIFY(openQuiz());
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(QFileInfo(quiz->bankPath()).fileName(), QStringLiteral("Vantreldemo.mdb"));
    // Removes the bank this test made, leaving the banks folder as initTestCase wrote it.
    QFile::remove(path);
}

// The progress window, once open, must retitle itself when the quiz changes bank, including to a
// bank under a password.
void TestOpenBank::progressWindowFollowsTheBank()
{
    QVERIFY(openQuiz());
    QVERIFY(quiz->openBankFile(bankPath(QStringLiteral("open.mdb")), QString()));
    quiz->progress->progressAction->trigger();
    auto *window = forms::WindowRegistry::instance().find<frmProgress>();
    QVERIFY(window);
    QVERIFY2(window->lblTitle->text().contains(QLatin1String("open.mdb")), qPrintable(window->lblTitle->text()));
    QVERIFY(quiz->openBankFile(bankPath(QStringLiteral("locked.mdb")), QStringLiteral("s3cret;pwd=x")));
    QVERIFY2(window->lblTitle->text().contains(QLatin1String("locked.mdb")), qPrintable(window->lblTitle->text()));
    QCOMPARE(m_messages, QStringList());
}

void TestOpenBank::pipesNeverHangTheStart_data()
{
    QTest::addColumn<bool>("listIsPipe"); // else the last bank is one
    QTest::newRow("the list of banks") << true;
    QTest::newRow("the last bank") << false;
}

// A named pipe in place of the list or of the last bank is refused at once
// (reading it would wait for a writer for good), and the program's bank opens.
void TestOpenBank::pipesNeverHangTheStart()
{
    QFETCH(bool, listIsPipe);
    const QString pipe = bankPath(QStringLiteral("pipe.mdb"));
    const QString list = QDir(m_home.path()).filePath(QStringLiteral("config/parlenta/banks.ini"));
    QVERIFY(QDir().mkpath(QFileInfo(list).absolutePath()));
    // Only one of the two paths becomes a named pipe, readable and writable by the owner.
    QVERIFY(::mkfifo(QFile::encodeName(listIsPipe ? list : pipe).constData(), 0600) == 0);
    // Removes the pipe even when a check fails and returns early, so later tests do not meet it.
    const auto removePipe = qScopeGuard([&] { QFile::remove(listIsPipe ? list : pipe); });
    // When the pipe stands for the bank, a list naming it as the last bank is written so the start
    // tries to open it.
    if (!listIsPipe) {
        RecentBanks banks;
        banks.opened(pipe);
        QVERIFY(writeRecentBanks(banks));
    }
    QVERIFY(openQuiz());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QLatin1String("named pipe")), qPrintable(m_messages.first()));
    QCOMPARE(QFileInfo(quiz->bankPath()).fileName(), QStringLiteral("Vantreldemo.mdb"));
    QCOMPARE(shownQuestion(), QStringLiteral("program FlashA question 1"));
}

void TestOpenBank::passwordDialogByKeyboard()
{
    // Built directly with a problem text, so the problem label must be shown.
    BankPasswordDialog dialog(nullptr, bankPath(QStringLiteral("locked.mdb")), QStringLiteral("Not a valid password."));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    QCOMPARE(dialog.passwordEdit->echoMode(), QLineEdit::Password);
    QVERIFY(dialog.problemLabel->isVisible());
    // Every field has a label with an access key that leads to it.
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    // At least one label must have the password field as its buddy, so its access key moves focus
    // there.
    QVERIFY(std::any_of(labels.cbegin(), labels.cend(),
                        [&dialog](const QLabel *label) { return label->buddy() == dialog.passwordEdit; }));
    QCOMPARE(dialog.passwordEdit->accessibleName(), QStringLiteral("Password"));
    QAccessibleInterface *remember = QAccessible::queryAccessibleInterface(dialog.rememberBox);
    QVERIFY(remember);
    QCOMPARE(remember->text(QAccessible::Name), QStringLiteral("Remember password"));

    // Focus must start in the password field so the user can type at once.
    QVERIFY(dialog.passwordEdit->hasFocus());
    QTest::keyClicks(dialog.passwordEdit, QStringLiteral("s3cret"));
    QTest::keyClick(dialog.passwordEdit, Qt::Key_R, Qt::AltModifier);
    // An access key presses the box as a click does, drawn pressed first.
    QTRY_VERIFY(dialog.rememberBox->isChecked());
    // Return is sent to whatever has focus after Alt+R, and must still accept the dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.answer().password, QStringLiteral("s3cret"));
    QVERIFY(dialog.answer().remember);
}

void TestOpenBank::menuByKeyboardAndAccessibility()
{
    QVERIFY(openQuiz());
    QVERIFY(quiz->openBankFile(bankPath(QStringLiteral("open.mdb")), QString()));
    QVERIFY(QTest::qWaitForWindowExposed(quiz));
    quiz->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(quiz));

    auto *file = quiz->findChild<QMenu *>(QStringLiteral("File"));
    QVERIFY(file);
    QCOMPARE(quiz->openBankAction->text(), QStringLiteral("Open &Question Bank..."));
    // Every item of the File menu has an access key of its own.
    QStringList keys;
    // Takes the character after the first '&' of each item, lowercased. For example "Open
    // &Question Bank..." gives "q", and a recent item "&1 open.mdb" gives "1". No two items may
    // share one.
    for (const QAction *action : file->actions()) {
        if (action->isSeparator())
            continue;
        const QString text = action->text();
        const qsizetype amp = text.indexOf(u'&');
        QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(text));
        const QString key = text.mid(amp + 1, 1).toLower();
        QVERIFY2(!keys.contains(key), qPrintable(text));
        keys << key;
    }
    // Ctrl+O asks for a bank from anywhere in the window.
    m_fileAnswers.push_back(bankPath(QStringLiteral("deck1.mdb")));
    QTest::keyClick(quiz, Qt::Key_O, Qt::ControlModifier);
    // The shortcut's action is queued, as a menu item's is, and is delivered here before the
    // check.
    QCoreApplication::sendPostedEvents(quiz, QEvent::MetaCall);
    QCOMPARE(quiz->bankPath(), bankPath(QStringLiteral("deck1.mdb")));
    // The queue is empty, so the file dialog was asked exactly once.
    QCOMPARE(m_fileAnswers.size(), std::size_t(0));
}

QTEST_MAIN(TestOpenBank)
#include "tst_openbank.moc"
