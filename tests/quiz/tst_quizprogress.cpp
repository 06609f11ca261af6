// The learner's marks, the drill and the progress window in the quiz window,
// over a bank written by our own Jet writer and a fixed clock.
#include "quizprogramfolder.h"

#include "character/loadcharacter.h"
#include "forms/messagebox.h"
#include "forms/picklist.h"
#include "forms/picturebox.h"
#include "forms/programfolder.h"
#include "forms/windowregistry.h"
#include "jet/datacontrol.h"
#include "progress/record.h"
#include "progress/recorder.h"
#include "quiz/frmflash.h"
#include "quiz/frmprogress.h"
#include "quiz/quizprogress.h"

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <deque>

namespace {

// What is spoken when a drill finds nothing due.
const QString NothingDue = QStringLiteral("Nothing in this section is due just now, so we carry on in the usual order.");
// Every test's clock starts here, in UTC; tests move m_now to stand for time passing.
const QDateTime Start(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// The question text the tests expect to be spoken for FlashA row id.
QString question(int id)
{
    return QStringLiteral("FlashA question %1").arg(id);
}

} // namespace

// Each test starts with an empty data folder and the clock at Start. initTestCase routes messages,
// speech, the clock and the reset confirmation into the members below.
class TestQuizProgress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void unusedQuizWritesNothing();
    void marksFollowTheAnswer();
    void markingRecordsAndMovesOn_data();
    void markingRecordsAndMovesOn();
    void drillOffersTheMissedOnesAfterReopening();
    void drillWithNothingDue();
    void sectionChoiceEndsTheDrill();
    void progressWindowCountsChartsAndResets();
    void unwritableDataFolderIsReportedOnce();

private:
    frmFlash *openQuiz();
    void chooseSectionA();
    void showAnswer();
    void markQuestions(const QList<bool> &knew);
    // Presses the keys in the quiz window, brought to the front as a click would.
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers);
    // Text3 holds the number of the question shown.
    int shownId() const { return quiz->Text3->text().toInt(); }
    QStringList spoken() const;
    // init points XDG_DATA_HOME here and wipes it, so each test starts without a progress record.
    QString dataHome() const { return QDir(m_home.path()).filePath(QStringLiteral("data")); }

    QTemporaryDir m_folder;
    QTemporaryDir m_home;
    QString m_characterPath;
    QStringList m_messages;
    QStringList m_questions; // what the reset confirmation asked
    // The reset confirmation's answer. init makes it false.
    bool m_confirm = false;
    QList<QPair<QString, QString>> m_requests;
    QDateTime m_now = Start;
    frmFlash *quiz = nullptr;
};

void TestQuizProgress::initTestCase()
{
    QVERIFY(m_folder.isValid() && m_home.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(m_home.path()).filePath(QStringLiteral("config"))));
    const jet::Status written = jet::writeJet4Database(
        QDir(m_folder.path()).filePath(QStringLiteral("Vantreldemo.mdb")),
        {quiztest::section(QStringLiteral("FlashA"), 40), quiztest::section(QStringLiteral("FlashB"), 40)},
        QString::fromLatin1(quiztest::Password));
    QVERIFY2(written, qPrintable(written.errorMessage()));
    m_characterPath = quiztest::writeProgramFiles(QDir(m_folder.path()), quiztest::Password, 120);
    QVERIFY(!m_characterPath.isEmpty());

    forms::setProgramFolderOverride(m_folder.path());
    forms::setMessageBoxHandler([this](const QString &text) { m_messages << text; });
    character::setFileDialog([this](QWidget *, const QString &, const QString &) {
        return std::optional<QString>(m_characterPath);
    });
    character::setRequestLog([this](const QString &request, const QString &argument) {
        m_requests.append({request, argument});
    });
    // Every mark's time comes from m_now, so tests move time by assigning to it.
    QuizProgress::setClock([this] { return m_now; });
    // Logs the question asked and answers with m_confirm.
    frmProgress::setConfirmation([this](const QString &text) {
        m_questions << text;
        return m_confirm;
    });
    forms::WindowRegistry::instance().registerWindow<frmFlash>();
}

void TestQuizProgress::init()
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
    // Also removes the file that unwritableDataFolderIsReportedOnce puts in the folder's place.
    QDir(dataHome()).removeRecursively();
    m_messages.clear();
    m_questions.clear();
    m_requests.clear();
    m_now = Start;
    m_confirm = false;
}

void TestQuizProgress::cleanup()
{
    // Unloading and deleting here means a test that reopens the quiz gets a new window that reads
    // the record afresh.
    forms::WindowRegistry::instance().unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    quiz = nullptr;
}

frmFlash *TestQuizProgress::openQuiz()
{
    quiz = forms::WindowRegistry::instance().show<frmFlash>();
    return quiz;
}

void TestQuizProgress::chooseSectionA()
{
    QTest::mouseClick(quiz->Command1, Qt::LeftButton);
}

void TestQuizProgress::showAnswer()
{
    // Clicking Picture2 shows the answer, which the mark buttons and shortcuts require.
    QTest::mouseClick(quiz->Picture2, Qt::LeftButton);
}

// Marks the questions from the current one on, answer first: true "Knew it"
// by its button, false "Missed it" by its shortcut.
void TestQuizProgress::markQuestions(const QList<bool> &knew)
{
    // One question per entry. Each mark moves on, so the list covers consecutive questions.
    for (const bool known : knew) {
        showAnswer();
        if (known)
            QTest::mouseClick(quiz->progress->knewButton, Qt::LeftButton);
        else
            QVERIFY(press(Qt::Key_M, Qt::ControlModifier));
    }
}

// Returns false rather than failing, so the caller's QVERIFY reports it. Keys go to the focused
// widget, or to the window when nothing has focus.
bool TestQuizProgress::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (!QTest::qWaitForWindowExposed(quiz))
        return false;
    quiz->activateWindow();
    if (!QTest::qWaitForWindowActive(quiz))
        return false;
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : quiz, key, modifiers);
    return true;
}

QStringList TestQuizProgress::spoken() const
{
    QStringList texts;
    for (const auto &[request, argument] : m_requests) {
        if (request == QLatin1String("Speak"))
            texts << argument;
    }
    return texts;
}

// Moving forward and back and showing an answer marks nothing. The known count appears only once a
// section is chosen, and no record file is made.
void TestQuizProgress::unusedQuizWritesNothing()
{
    QVERIFY(openQuiz());
    QVERIFY(quiz->progress->knownLabel->isHidden());
    QVERIFY(!quiz->progress->drillAction->isEnabled());
    chooseSectionA();
    QTest::mouseClick(quiz->Picture3, Qt::LeftButton);
    showAnswer();
    QTest::mouseClick(quiz->Picture1, Qt::LeftButton);
    QCOMPARE(shownId(), 1);
    QCOMPARE(quiz->progress->knownLabel->text(), QStringLiteral("Known: 0 / 40"));
    QVERIFY(quiz->progress->knownLabel->isVisible());
    QVERIFY(!QFile::exists(QuizProgress::recordPath()));
    QVERIFY(m_messages.isEmpty());
}

void TestQuizProgress::marksFollowTheAnswer()
{
    QVERIFY(openQuiz());
    chooseSectionA();
    QuizProgress &progress = *quiz->progress;
    QVERIFY(progress.knewButton->isHidden());
    QVERIFY(!progress.knewAction->isEnabled());
    // A shortcut with the answer hidden marks nothing and moves nothing.
    QVERIFY(press(Qt::Key_K, Qt::ControlModifier));
    QCOMPARE(shownId(), 1);
    showAnswer();
    QVERIFY(progress.knewButton->isVisible());
    QVERIFY(progress.missedButton->isVisible());
    QVERIFY(progress.knewAction->isEnabled() && progress.missedAction->isEnabled());
    QCOMPARE(progress.knewButton->accessibleName(), QStringLiteral("Knew it"));
    QCOMPARE(progress.missedButton->accessibleName(), QStringLiteral("Missed it"));
    // Next hides the answer again, and the marks with it.
    QTest::mouseClick(quiz->Picture3, Qt::LeftButton);
    QVERIFY(progress.knewButton->isHidden());
    QVERIFY(!progress.missedAction->isEnabled());
    // With "Show Answers" ticked every question comes with its answer.
    QTest::mouseClick(quiz->Check2, Qt::LeftButton);
    QVERIFY(progress.knewButton->isVisible());
    QTest::mouseClick(quiz->Picture3, Qt::LeftButton);
    QVERIFY(progress.knewButton->isVisible());
}

void TestQuizProgress::markingRecordsAndMovesOn_data()
{
    QTest::addColumn<bool>("byMenu"); // the menu's items rather than the buttons and keys
    QTest::newRow("buttons and shortcut") << false;
    QTest::newRow("menu items") << true;
}

// Ten marks, seven of them "knew". They leave question 11 shown and spoken, "Known: 7 / 40", and
// ten reviews recorded. Question 2 was missed, so its last grade is Again, timed at Start because
// the clock never moved.
void TestQuizProgress::markingRecordsAndMovesOn()
{
    QFETCH(bool, byMenu);
    QVERIFY(openQuiz());
    chooseSectionA();
    const QList<bool> knew{true, false, true, true, false, true, true, false, true, true};
    if (byMenu) {
        for (const bool known : knew) {
            showAnswer();
            (known ? quiz->progress->knewAction : quiz->progress->missedAction)->trigger();
        }
    } else {
        markQuestions(knew);
    }
    // Each mark moved on to the next question and read it.
    QCOMPARE(shownId(), 11);
    QCOMPARE(spoken().last(), question(11));
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(quiz->progress->knownLabel->text(), QStringLiteral("Known: 7 / 40"));

    // Opened with the same clock, so any times it derives match the quiz's.
    auto opened = progress::Record::open(QuizProgress::recordPath(), [this] { return m_now; });
    QVERIFY(opened);
    QCOMPARE(opened->record->reviewCount().value(), 10);
    // A question is keyed by the bank's file name, the table, and its id with a fingerprint of its
    // text.
    const auto state = opened->record->state(QStringLiteral("Vantreldemo.mdb"), QStringLiteral("FlashA"),
                                             {2, progress::fingerprint(question(2))});
    QVERIFY(state && state.value());
    QCOMPARE(state.value()->lastGrade, progress::Grade::Again);
    QCOMPARE(state.value()->lastReview, Start);
}

// Questions 2, 5 and 8 are missed, then the window closes, and an hour later Ctrl+D drills them in
// order: next goes 2 to 5 and back returns to 2. Knowing all three empties the drill, which says
// nothing is due. The count reaches 7 + 3 = 10, and next goes on from 8 to 9.
void TestQuizProgress::drillOffersTheMissedOnesAfterReopening()
{
    QVERIFY(openQuiz());
    chooseSectionA();
    // Missed 2, 5 and 8, in that order, a minute apart.
    const QList<bool> knew{true, false, true, true, false, true, true, false, true, true};
    for (const bool known : knew) {
        markQuestions({known});
        m_now = m_now.addSecs(60);
    }
    // Closes every window as at a program exit, so the reopened quiz must rebuild the drill from
    // the record.
    forms::WindowRegistry::instance().unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    m_now = m_now.addSecs(3600);
    m_requests.clear();
    QVERIFY(openQuiz());
    chooseSectionA();
    QCOMPARE(quiz->progress->knownLabel->text(), QStringLiteral("Known: 7 / 40"));
    QVERIFY(press(Qt::Key_D, Qt::ControlModifier));
    QVERIFY(quiz->progress->isDrilling());
    QVERIFY(quiz->progress->drillAction->isChecked());
    QCOMPARE(shownId(), 2);
    QCOMPARE(spoken().mid(spoken().size() - 2),
             (QStringList{QStringLiteral("Drill: 3 questions due or missed."), question(2)}));
    QTest::mouseClick(quiz->Picture3, Qt::LeftButton);
    QCOMPARE(shownId(), 5);
    QTest::mouseClick(quiz->Picture1, Qt::LeftButton);
    QCOMPARE(shownId(), 2);
    // Knowing them now empties the drill, and the usual order returns.
    markQuestions({true, true});
    QCOMPARE(shownId(), 8);
    markQuestions({true});
    QVERIFY(!quiz->progress->isDrilling());
    QVERIFY(!quiz->progress->drillAction->isChecked());
    QCOMPARE(spoken().last(), NothingDue);
    QCOMPARE(quiz->progress->knownLabel->text(), QStringLiteral("Known: 10 / 40"));
    QTest::mouseClick(quiz->Picture3, Qt::LeftButton);
    QCOMPARE(shownId(), 9);
}

// With no marks, Drill says nothing is due, stays unchecked, and next goes on from 1 to 2.
void TestQuizProgress::drillWithNothingDue()
{
    QVERIFY(openQuiz());
    chooseSectionA();
    quiz->progress->drillAction->trigger();
    QVERIFY(!quiz->progress->isDrilling());
    QVERIFY(!quiz->progress->drillAction->isChecked());
    QCOMPARE(spoken().last(), NothingDue);
    QTest::mouseClick(quiz->Picture3, Qt::LeftButton);
    QCOMPARE(shownId(), 2);
}

// Choosing another section (Command6) ends a running drill. That section has no marks, so it shows
// "Known: 0 / 40" and normal order.
void TestQuizProgress::sectionChoiceEndsTheDrill()
{
    QVERIFY(openQuiz());
    chooseSectionA();
    markQuestions({false, false});
    quiz->progress->drillAction->trigger();
    QVERIFY(quiz->progress->isDrilling());
    QTest::mouseClick(quiz->Command6, Qt::LeftButton);
    QVERIFY(!quiz->progress->isDrilling());
    QCOMPARE(quiz->progress->knownLabel->text(), QStringLiteral("Known: 0 / 40"));
    QTest::mouseClick(quiz->Picture3, Qt::LeftButton);
    QCOMPARE(shownId(), 2);
}

// Three marks on day one (two knew, one missed) and one the next day. Section A's row reads 3, 1
// and 36, which adds up to its 40 questions. Section B reads 0, 0, 40. The third section is absent
// from the program's bank. The chart counts 4 marks, 1 of them today.
void TestQuizProgress::progressWindowCountsChartsAndResets()
{
    QVERIFY(openQuiz());
    chooseSectionA();
    markQuestions({true, true, false});
    m_now = m_now.addDays(1);
    markQuestions({true});
    quiz->progress->progressAction->trigger();
    auto *window = forms::WindowRegistry::instance().find<frmProgress>();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    const auto cell = [window](int row, int column) { return window->grdSections->item(row, column)->text(); };
    QCOMPARE(window->grdSections->rowCount(), 4);
    QCOMPARE(cell(0, 0), QStringLiteral("Section A"));
    QCOMPARE((QStringList{cell(0, 1), cell(0, 2), cell(0, 3)}), (QStringList{"3", "1", "36"}));
    QCOMPARE((QStringList{cell(1, 1), cell(1, 2), cell(1, 3)}), (QStringList{"0", "0", "40"}));
    QCOMPARE(cell(2, 1), QStringLiteral("not in the bank"));
    QVERIFY2(window->chtReviews->accessibleDescription().startsWith(QStringLiteral("4 marks in the last four weeks, 1 today")),
             qPrintable(window->chtReviews->accessibleDescription()));

    // Declined, nothing is forgotten; confirmed, Section A starts afresh.
    window->cboSection->setCurrentIndex(0);
    // m_confirm is still false here, so the reset is declined and the count stays at 3.
    QTest::mouseClick(window->cmdReset, Qt::LeftButton);
    QCOMPARE(m_questions.size(), 1);
    QVERIFY(m_questions.first().contains(QStringLiteral("Section A")));
    QCOMPARE(cell(0, 1), QStringLiteral("3"));
    m_confirm = true;
    QTest::mouseClick(window->cmdReset, Qt::LeftButton);
    QCOMPARE((QStringList{cell(0, 1), cell(0, 2), cell(0, 3)}), (QStringList{"0", "0", "40"}));
    QCOMPARE(window->chtReviews->accessibleDescription(), QStringLiteral("No marks in the last four weeks."));
    QCOMPARE(quiz->progress->knownLabel->text(), QStringLiteral("Known: 0 / 40"));

    // Opened again it is the same window, and it goes with the quiz.
    quiz->progress->progressAction->trigger();
    QCOMPARE(forms::WindowRegistry::instance().find<frmProgress>(), window);
    // Closing the quiz with Picture5 must unload the progress window with it.
    QTest::mouseClick(quiz->Picture5, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!forms::WindowRegistry::instance().isLoaded(QStringLiteral("frmProgress")));
}

// A file named "parlenta" blocks the data folder. The first mark reports once that it cannot be
// recorded and still moves on to 2. After that the marks are hidden and disabled, the known count
// is hidden, and Ctrl+K and Drill do nothing and add no message.
void TestQuizProgress::unwritableDataFolderIsReportedOnce()
{
    // The data folder's place is taken by a file: nothing can be made there.
    QVERIFY(QDir().mkpath(dataHome()));
    QFile blocker(QDir(dataHome()).filePath(QStringLiteral("parlenta")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(openQuiz());
    chooseSectionA();
    markQuestions({true});
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().contains(QStringLiteral("cannot be recorded")));
    // The quiz goes on: the mark moved on, and no more marks are offered.
    QCOMPARE(shownId(), 2);
    showAnswer();
    QVERIFY(quiz->progress->knewButton->isHidden());
    QVERIFY(!quiz->progress->knewAction->isEnabled());
    QVERIFY(quiz->progress->knownLabel->isHidden());
    QVERIFY(press(Qt::Key_K, Qt::ControlModifier));
    quiz->progress->drillAction->trigger();
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(shownId(), 2);
}

QTEST_MAIN(TestQuizProgress)
#include "tst_quizprogress.moc"
