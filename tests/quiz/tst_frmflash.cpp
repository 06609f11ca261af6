// The quiz window over a small bank written by our own Jet writer, with a
// real character written by our own character writer.
#include "quizprogramfolder.h"

#include "acs/acsfile.h"
#include "acs/acswriter.h"
#include "agent/agentcontrol.h"
#include "appearance/colortable.h"
#include "appearance/frmcfonts.h"
#include "appearance/frmwallpaper.h"
#include "appearance/tiledbackground.h"
#include "character/characterfiledialog.h"
#include "character/loadcharacter.h"
#include "forms/colorvalue.h"
#include "forms/messagebox.h"
#include "forms/picklist.h"
#include "forms/picturebox.h"
#include "forms/programfolder.h"
#include "forms/shellopen.h"
#include "forms/userfiles.h"
#include "forms/windowregistry.h"
#include "importui/importdialog.h"
#include "jet/datacontrol.h"
#include "jet/jet4writer.h"
#include "quiz/frmflash.h"
#include "shell/frmabout.h"
#include "shell/frmintro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QKeySequence>
#include <QFileDialog>
#include <QMessageBox>
#include <QHash>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QAbstractItemView>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <deque>
#include <utility>

#include <sys/stat.h>

namespace {

// The greeting compared word for word with what the character is asked to say once it loads. A
// change to the window's text must be made here too.
const QString Welcome = QStringLiteral("Welcome to the Parlenta for Lumacore 1.8 Vantrel Certified "
                                       "Administration, Please select a Section to start.");
// The sentence spoken before question 1 when the automatic advance runs past a section's last
// record.
const QString Completion = QStringLiteral("Well done, you have completed quiz in this section, I will "
                                          "now start back at question 1");

using quiztest::Password;
using quiztest::section;

// Rebuilds the text quiztest::section writes into each row, so question(3, "FlashB") is "FlashB
// question 3".
QString question(int id, const QString &table = QStringLiteral("FlashA"))
{
    return QStringLiteral("%1 question %2").arg(table).arg(id);
}

// Same pattern as question() for the Answer column: answer(40) is "FlashA answer 40".
QString answer(int id, const QString &table = QStringLiteral("FlashA"))
{
    return QStringLiteral("%1 answer %2").arg(table).arg(id);
}

// Brings a window to the front with the keyboard focus, as a user's click would.
bool activate(QWidget *window)
{
    // The window must be exposed before activation can take effect. A false return means one of
    // the two waits timed out.
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// The contrast of two colours as readability guidelines reckon it, from
// 1:1 (the same) to 21:1 (black and white).
double relativeLuminance(const QColor &color)
{
    // Turns a colour channel in 0..1 into linear light. Values up to 0.03928 take the straight
    // segment, and larger values take the power curve.
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to 1, so white gives 1.0 and black gives 0.0.
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // Adding 0.05 to both keeps the ratio finite. Black on white gives 1.05 / 0.05 = 21, and two
    // equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a box's text as drawn: its background is the colour most of
// its inside shows, its text the colour that stands out most from it.
double drawnContrast(const QImage &image)
{
    // A count of every colour inside the box.
    QHash<QRgb, int> counts;
    // Two pixels on each side are skipped so the frame does not count. An image smaller than five
    // pixels across gives no counts at all, and so a contrast of 1.
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // The strict comparison keeps the first of equally common colours met. QHash order is not
        // fixed, so a tie may pick either one.
        if (it.value() > most)
            most = it.value(), background = it.key();
    }
    // The starting value of 1 is a colour against itself, so a box of one flat colour measures
    // 1:1.
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(QColor(it.key()), QColor(background)));
    return best;
}

// A dark desktop scheme whose frame colour is light, as some dark schemes have.
QPalette darkScheme()
{
    // Only the roles set below differ from a default QPalette. The rest keep their defaults.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Shadow, QColor(0xd8, 0xd8, 0xd8));
    dark.setColor(QPalette::Dark, QColor(0x23, 0x23, 0x23));
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

} // namespace

class TestFrmFlash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void creation_data();
    void creation();
    void bankFailuresAreReported_data();
    void bankFailuresAreReported();
    void bankPasswordAsItStands();
    void cutShortBankIsReported();
    void ownSettingsAndBank_data();
    void ownSettingsAndBank();
    void sectionChoice_data();
    void sectionChoice();
    void missingSectionIsReported();
    void navigation_data();
    void navigation();
    void automaticAdvanceWrapsAndReadsQuestionOne_data();
    void automaticAdvanceWrapsAndReadsQuestionOne();
    void sectionOfAnySize();
    void importedQuestionsAreAsked();
    void navigationFailurePath();
    void answerAndShowAnswers();
    void autoNextTimer();
    void balloonBoxDoesWhatItSays();
    void showAndHideCharacter();
    void selectAgentCancelKeepsTheCharacter();
    void selectAgentFailureLeavesNoCharacter_data();
    void selectAgentFailureLeavesNoCharacter();
    void menusOpenPagesAndWindows();
    void wallpaperRetilesTheQuiz();
    void fontsWindowChangesTheQuestionAndAnswerBoxes();
    void exitClosesEveryWindow();
    void keyboardAndAccessibility();
    void boxesReadInEveryColourScheme_data();
    void boxesReadInEveryColourScheme();
    void designFontStaysInTheDesignsWindows();
    void speechFollowsTheScreen_data();
    void speechFollowsTheScreen();
    void hideCharacterHidesAtOnce();
    void keysMoveThroughTheQuiz_data();
    void keysMoveThroughTheQuiz();
    void handbookOnF1();
    void jumpListPickByKeysShowsNoAnswer();
    void picturesAreSharpAtTwiceTheSize();

private:
    // Rewrites the program's whole bank, with FlashA at 40 rows, FlashB at the given size and
    // FlashC empty. It returns false after printing the writer's reason.
    bool writeBank(int sectionBSize);
    // Queues the file-dialog answer first, because the window asks for a character file while it
    // is being shown.
    frmFlash *openQuiz(const std::optional<QString> &characterFile);
    void chooseSection(QPushButton *button);
    // An empty number box gives 0, since toInt fails on an empty string.
    int shownId() const { return quiz->Text3->text().toInt(); }
    // Only the arguments of Speak requests, in the order they were made.
    QStringList spoken() const;

    // The program folder: the bank, parlenta.ini, tiles, the good character and the broken
    // character files.
    QTemporaryDir m_folder;
    QTemporaryDir m_home; // the user's own settings and files
    // Path of the valid character file in msagent/chars, reused by most tests to open the quiz
    // with a character.
    QString m_characterPath;
    // Answers for the injected file dialog. Each call takes the front one. An empty queue or a
    // nullopt entry reads as a cancelled dialog.
    std::deque<std::optional<QString>> m_dialogAnswers;
    // The folder each file dialog was opened in, one entry per call.
    QStringList m_dialogFolders;
    // The text of each message box the quiz tried to show. The hook collects the text and shows no
    // box, so no test blocks on a modal dialog.
    QStringList m_messages;
    QStringList m_addresses;
    // Every request made to the character, as a pair of name and argument, in order.
    QList<QPair<QString, QString>> m_requests;
    // Set by openQuiz and cleared in cleanup. The registry owns the window, so this pointer must
    // not outlive a test.
    frmFlash *quiz = nullptr;
};

void TestFrmFlash::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY(m_home.isValid());
    // The user's own settings and data go under m_home. This is where the own-settings test writes
    // config/parlenta and data/parlenta, and where imported banks end up.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(QDir(m_home.path()).filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(m_home.path()).filePath(QStringLiteral("data"))));
    const QDir folder(m_folder.path());
    // The bank is FlashA with 40 rows, FlashB with 3 and FlashC with 0, and it has no FlashD. Many
    // expected values below rely on these sizes.
    QVERIFY(writeBank(3));

    // The tiles are 120 pixels square. An empty path means some program file could not be written.
    m_characterPath = quiztest::writeProgramFiles(folder, Password, 120);
    QVERIFY(!m_characterPath.isEmpty());
    // Plain text under a character file's extension, for the load-failure rows.
    QFile broken(folder.filePath(QStringLiteral("broken.acs")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("this is not a character file");
    broken.close();
    // The first half of a valid character file's bytes: well formed at the start, cut off before
    // the end.
    const acs::ErrorOr<QByteArray> whole = acs::writeCharacter(acstest::makeCharacter());
    QVERIFY(whole.hasValue());
    QFile truncated(folder.filePath(QStringLiteral("truncated.acs")));
    QVERIFY(truncated.open(QIODevice::WriteOnly));
    truncated.write(whole.value().left(whole.value().size() / 2));
    truncated.close();
    // The start of a compound document, as Agent 1.5 character files begin.
    QFile older(folder.filePath(QStringLiteral("agent15.acs")));
    QVERIFY(older.open(QIODevice::WriteOnly));
    // An eight-byte header padded with zeros to 512 bytes.
    older.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    older.close();
    // A named pipe where the character file should be: opening it to read
    // would wait for a writer for good.
    QVERIFY(::mkfifo(QFile::encodeName(folder.filePath(QStringLiteral("pipe.acs"))).constData(), 0600) == 0);
    // A directory where a character file is expected.
    QVERIFY(folder.mkdir(QStringLiteral("folder.acs")));

    // The quiz looks for its settings, bank, tiles and characters in m_folder instead of beside
    // the executable.
    forms::setProgramFolderOverride(m_folder.path());
    forms::setMessageBoxHandler([this](const QString &text) { m_messages << text; });
    forms::setAddressOpener([this](const QString &address) { m_addresses << address; });
    // Each dialog call logs its starting folder and takes the next queued answer. The filter is
    // ignored.
    character::setFileDialog([this](QWidget *, const QString &dir, const QString &filter) {
        m_dialogFolders << dir;
        Q_UNUSED(filter);
        std::optional<QString> answer;
        if (!m_dialogAnswers.empty()) {
            answer = m_dialogAnswers.front();
            m_dialogAnswers.pop_front();
        }
        return answer;
    });
    // The character's requests are logged here, which is how tests see speech, show, hide and
    // balloon changes without any real animation.
    character::setRequestLog([this](const QString &request, const QString &argument) {
        m_requests.append({request, argument});
    });
    // These windows are registered once for the whole run, so show, find and unloadAll work for
    // them in every test.
    auto &registry = forms::WindowRegistry::instance();
    registry.registerWindow<frmFlash>();
    registry.registerWindow<frmIntro>();
    registry.registerWindow<FrmAbout>();
    registry.registerWindow<frmWallpaper>();
    registry.registerWindow<frmCFonts>();
}

void TestFrmFlash::init()
{
    // Only the per-test captures are cleared. Files in m_folder and the registered hooks stay in
    // place for every test.
    m_dialogAnswers.clear();
    m_dialogFolders.clear();
    m_messages.clear();
    m_addresses.clear();
    m_requests.clear();
}

void TestFrmFlash::cleanup()
{
    // Unloading every window and then delivering deferred deletes destroys them before the next
    // test. Without this, a window left over from one test could answer another test's clicks.
    forms::WindowRegistry::instance().unloadAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    quiz = nullptr;
    // A bank a test opened would open again in the next test's quiz, as it
    // does at a user's next start: each test starts on the program's own bank.
    QFile::remove(QDir(forms::userSettingsFolder()).filePath(QStringLiteral("banks.ini")));
}

bool TestFrmFlash::writeBank(int sectionBSize)
{
    // The password goes in as Latin-1, the same bytes quiztest::writeProgramFiles puts into
    // parlenta.ini.
    const jet::Status written = jet::writeJet4Database(
        QDir(m_folder.path()).filePath(QStringLiteral("Vantreldemo.mdb")),
        {section(QStringLiteral("FlashA"), 40), section(QStringLiteral("FlashB"), sectionBSize),
         section(QStringLiteral("FlashC"), 0)},
        QString::fromLatin1(Password));
    if (!written)
        qWarning("%s", qPrintable(written.errorMessage()));
    return bool(written);
}

frmFlash *TestFrmFlash::openQuiz(const std::optional<QString> &characterFile)
{
    // nullopt cancels the character dialog. A path is what the dialog returns as the chosen file.
    m_dialogAnswers.push_back(characterFile);
    quiz = forms::WindowRegistry::instance().show<frmFlash>();
    return quiz;
}

void TestFrmFlash::chooseSection(QPushButton *button)
{
    // A real mouse click, so the section is chosen through the button's signal as a user would
    // choose it.
    QTest::mouseClick(button, Qt::LeftButton);
}

QStringList TestFrmFlash::spoken() const
{
    QStringList texts;
    // Other requests such as Show, Hide and Balloon are dropped. Their relative order is not kept
    // here.
    for (const auto &[request, argument] : m_requests) {
        if (request == QLatin1String("Speak"))
            texts << argument;
    }
    return texts;
}

void TestFrmFlash::creation_data()
{
    // The outcome is carried as an int because character::LoadOutcome is not registered as a
    // column type.
    QTest::addColumn<QString>("file"); // empty: the dialog is cancelled
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("questionVisible");
    QTest::addColumn<int>("messages");

    // With a character loaded, the question boxes stay hidden until a section is chosen. Otherwise
    // they are visible at once.
    QTest::newRow("loaded") << "msagent/chars/test.acs" << int(character::LoadOutcome::Loaded) << false << 0;
    QTest::newRow("cancelled") << "" << int(character::LoadOutcome::Cancelled) << true << 0;
    QTest::newRow("failed") << "broken.acs" << int(character::LoadOutcome::Failed) << true << 1;
}

void TestFrmFlash::creation()
{
    QFETCH(QString, file);
    QFETCH(int, outcome);
    QFETCH(bool, questionVisible);
    QFETCH(int, messages);

    // An empty file column becomes a cancelled dialog. Otherwise the name is resolved inside the
    // program folder.
    const QString path = file.isEmpty() ? QString() : QDir(m_folder.path()).filePath(file);
    openQuiz(file.isEmpty() ? std::nullopt : std::optional<QString>(path));
    QVERIFY(quiz);
    QCOMPARE(int(quiz->startupOutcome()), outcome);
    // Exactly one dialog was opened, and it started in the program folder's msagent/chars.
    QCOMPARE(m_dialogFolders, QStringList{QDir(m_folder.path()).filePath(QStringLiteral("msagent/chars"))});
    QCOMPARE(m_messages.size(), messages);
    if (messages) // the sentence, then the reason on a line of its own
        QCOMPARE(m_messages.first().section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("There was an error opening the file ") + path);

    const bool loaded = outcome == int(character::LoadOutcome::Loaded);
    // The character holder is set only for the loaded row. Failure and cancel both leave it empty.
    QCOMPARE(bool(quiz->characterHolder.Character), loaded);
    // The caption gains the character suffix only when a character loaded. Otherwise it is the
    // window's fixed caption.
    QCOMPARE(quiz->windowTitle().endsWith(QLatin1String(" - Microsoft Character Animation Previewer")), loaded);
    if (!loaded)
        QCOMPARE(quiz->windowTitle(), QStringLiteral("Internet - https://www.parlenta.example/"));
    // The welcome is spoken only with a character, and it comes after a Show request, the first
    // one logged.
    QCOMPARE(spoken(), loaded ? QStringList{Welcome} : QStringList());
    if (loaded)
        QCOMPARE(m_requests.first().first, QStringLiteral("Show"));

    QCOMPARE(quiz->Text1->isVisible(), questionVisible);
    QCOMPARE(quiz->Text3->isVisible(), questionVisible);
    QCOMPARE(quiz->Picture1->isVisible(), questionVisible);
    QCOMPARE(quiz->Picture2->isVisible(), questionVisible);
    QCOMPARE(quiz->Picture3->isVisible(), questionVisible);
    // The answer box starts hidden in every row.
    QVERIFY(!quiz->Text2->isVisible());
    // The cursor stands on FlashA's first record, and the list is filled
    // whatever became of the character.
    QCOMPARE(quiz->Text3->text(), QStringLiteral("1"));
    QCOMPARE(quiz->Text1->toPlainText(), question(1));
    // The jump list matches FlashA's 40 rows, numbered from "1" to "40".
    QCOMPARE(quiz->Combo1->count(), 40);
    QCOMPARE(quiz->Combo1->itemText(0), QStringLiteral("1"));
    QCOMPARE(quiz->Combo1->itemText(39), QStringLiteral("40"));
    QVERIFY(quiz->Text3->isReadOnly());
    // The fourth picture box shows a picture in every row.
    QVERIFY(quiz->Picture4->hasPicture());
}

void TestFrmFlash::bankFailuresAreReported_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("bankName");
    QTest::addColumn<QString>("message");

    // A settings file whose password does not open the bank.
    QTest::newRow("wrong password") << QByteArray("[Bank]\nPassword=wrong\n") << "Vantreldemo.mdb"
                                    << "Not a valid password.";
    // An empty settings value means no parlenta.ini is written at all.
    QTest::newRow("no settings file") << QByteArray() << "Vantreldemo.mdb" << "parlenta.ini does not exist.";
    // "<pipe>" is a marker for the test: a named pipe replaces the settings file, and opening the
    // quiz must not wait on it.
    QTest::newRow("settings file is a named pipe") << QByteArray("<pipe>") << "Vantreldemo.mdb"
                                                   << "parlenta.ini: is a named pipe, not a file";
    // The bank is moved away under another name, so the message must name the bank file the quiz
    // expected.
    QTest::newRow("missing bank") << QByteArray("[Bank]\nPassword=Lumacore-1.8!\n") << "Elsewhere.mdb"
                                  << "Vantreldemo.mdb";
}

void TestFrmFlash::bankFailuresAreReported()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, bankName);
    QFETCH(QString, message);

    const QDir folder(m_folder.path());
    const QString settingsPath = folder.filePath(QStringLiteral("parlenta.ini"));
    const QString bankPath = folder.filePath(QStringLiteral("Vantreldemo.mdb"));
    // The original settings are set aside. For rows that keep the usual bank name, the bank rename
    // does nothing.
    QFile::rename(settingsPath, settingsPath + QStringLiteral(".kept"));
    QFile::rename(bankPath, folder.filePath(bankName));
    if (settings == "<pipe>") {
        QVERIFY(::mkfifo(QFile::encodeName(settingsPath).constData(), 0600) == 0);
    } else if (!settings.isEmpty()) {
        QFile file(settingsPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settings);
    }
    // The files are restored right after the window opens, before any check. A failing QVERIFY
    // returns from the test, and later tests need the original bank and settings.
    openQuiz(m_characterPath);
    QFile::remove(settingsPath);
    QFile::rename(settingsPath + QStringLiteral(".kept"), settingsPath);
    QFile::rename(folder.filePath(bankName), bankPath);

    // The window opens, says what is wrong, and reads nothing.
    QVERIFY(quiz);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(message), qPrintable(m_messages.first()));
    QCOMPARE(quiz->Text1->toPlainText(), QString());
    // The character still loads and greets even though no bank could be read.
    QCOMPARE(spoken(), QStringList{Welcome});
}

// A bank password holding the separators of a connect string still opens
// the bank.
void TestFrmFlash::bankPasswordAsItStands()
{
    // Semicolons and a key=value pair inside the password would split a connect string built by
    // plain joining.
    const QString password = QStringLiteral("Luma;pwd=1.8!");
    const QDir folder(m_folder.path());
    const QString settingsPath = folder.filePath(QStringLiteral("parlenta.ini"));
    const QString bankPath = folder.filePath(QStringLiteral("Vantreldemo.mdb"));
    QVERIFY(QFile::rename(settingsPath, settingsPath + QStringLiteral(".kept")));
    QVERIFY(QFile::rename(bankPath, bankPath + QStringLiteral(".kept")));
    // The guard restores both files on every way out, a failed check included.
    const auto restore = qScopeGuard([&] {
        QFile::remove(settingsPath);
        QFile::remove(bankPath);
        QFile::rename(settingsPath + QStringLiteral(".kept"), settingsPath);
        QFile::rename(bankPath + QStringLiteral(".kept"), bankPath);
    });
    // A two-row bank written with the awkward password, in place of the usual one.
    const jet::Status written = jet::writeJet4Database(bankPath, {section(QStringLiteral("FlashA"), 2)}, password);
    QVERIFY2(written, qPrintable(written.errorMessage()));
    {
        // Wrapped in its own scope so QSettings is destroyed and writes the ini to disk before the
        // quiz reads it.
        QSettings settings(settingsPath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Bank/Password"), password);
    }

    openQuiz(m_characterPath);
    QVERIFY(quiz);
    QCOMPARE(m_messages, QStringList());
    // Reaching question 1 shows the bank opened with the password exactly as stored.
    QCOMPARE(quiz->Text1->toPlainText(), question(1));
}

// A bank cut short says so in a message box when the quiz opens, and the
// quiz shows nothing of it.
void TestFrmFlash::cutShortBankIsReported()
{
    const QString bankPath = QDir(m_folder.path()).filePath(QStringLiteral("Vantreldemo.mdb"));
    QFile bank(bankPath);
    QVERIFY(bank.open(QIODevice::ReadOnly));
    // The whole file is read before the original is renamed, so a cut copy can be written under
    // the bank's name.
    const QByteArray whole = bank.readAll();
    bank.close();
    QVERIFY(QFile::rename(bankPath, bankPath + QStringLiteral(".kept")));
    const auto restore = qScopeGuard([&] {
        QFile::remove(bankPath);
        QFile::rename(bankPath + QStringLiteral(".kept"), bankPath);
    });
    QVERIFY(bank.open(QIODevice::WriteOnly));
    // The last two 4096-byte blocks are dropped, leaving a file that starts validly but ends
    // early.
    bank.write(whole.left(whole.size() - 2 * 4096));
    bank.close();

    openQuiz(m_characterPath);
    QVERIFY(quiz);
    QCOMPARE(m_messages.size(), 1);
    // The message must end with the bank's file name and the reason.
    QVERIFY2(m_messages.first().endsWith(QStringLiteral("Vantreldemo.mdb: the file is truncated or damaged.")),
             qPrintable(m_messages.first()));
    QCOMPARE(quiz->Text1->toPlainText(), QString());
}

void TestFrmFlash::ownSettingsAndBank_data()
{
    // The program folder's settings, which is the fallback.
    QTest::addColumn<QByteArray>("defaults"); // the program's parlenta.ini
    QTest::addColumn<QByteArray>("own");      // the user's parlenta.ini
    QTest::addColumn<bool>("ownBank");
    QTest::addColumn<QString>("firstQuestion");

    // The right password, as the program's own settings carry it.
    const QByteArray right = QByteArray("[Bank]\nPassword=") + Password + "\n";
    // A wrong default password is overridden by the user's correct one, so FlashA opens normally.
    QTest::newRow("own password overrides the default")
        << QByteArray("[Bank]\nPassword=wrong\n") << right << false << question(1);
    // The user's file has no Bank section, so the program's password still applies.
    QTest::newRow("own settings without the key keep the default")
        << right << QByteArray("[Other]\nKey=1\n") << false << question(1);
    // A bank of the user's own in the data folder, with its own password, is chosen over the
    // program's. Its questions are prefixed with "own ".
    QTest::newRow("own bank with its own password")
        << right << QByteArray("[Bank]\nPassword=own-secret\n") << true << QStringLiteral("own ") + question(1);
}

void TestFrmFlash::ownSettingsAndBank()
{
    QFETCH(QByteArray, defaults);
    QFETCH(QByteArray, own);
    QFETCH(bool, ownBank);
    QFETCH(QString, firstQuestion);

    const QDir home(m_home.path());
    // Both the user's config and data folders are created under m_home for every row.
    QVERIFY(home.mkpath(QStringLiteral("config/parlenta")));
    QVERIFY(home.mkpath(QStringLiteral("data/parlenta")));
    const QString settingsPath = QDir(m_folder.path()).filePath(QStringLiteral("parlenta.ini"));
    const QString ownSettingsPath = home.filePath(QStringLiteral("config/parlenta/parlenta.ini"));
    const QString ownBankPath = home.filePath(QStringLiteral("data/parlenta/Vantreldemo.mdb"));
    QVERIFY(QFile::rename(settingsPath, settingsPath + QStringLiteral(".kept")));
    // Both ini files are written from the row's data. An empty QByteArray still leaves an empty
    // file behind.
    for (const auto &[path, content] : {std::pair{settingsPath, defaults}, std::pair{ownSettingsPath, own}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    if (ownBank) {
        jet::TableDefinition table = section(QStringLiteral("FlashA"), 40);
        // Column 1 is Question in the ID, Question, Answer layout that section() builds.
        for (QVariantList &row : table.rows)
            row[1] = QStringLiteral("own ") + row[1].toString();
        const jet::Status written = jet::writeJet4Database(ownBankPath, {table}, QStringLiteral("own-secret"));
        QVERIFY2(written, qPrintable(written.errorMessage()));
    }

    // The files are removed or restored before any check, so a failure cannot leave them for later
    // tests.
    openQuiz(m_characterPath);
    QFile::remove(settingsPath);
    QFile::rename(settingsPath + QStringLiteral(".kept"), settingsPath);
    QFile::remove(ownSettingsPath);
    QFile::remove(ownBankPath);

    QVERIFY(quiz);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(quiz->Text1->toPlainText(), firstQuestion);
}

void TestFrmFlash::sectionChoice_data()
{
    QTest::addColumn<bool>("showAnswers");
    QTest::newRow("answers hidden") << false;
    QTest::newRow("answers shown") << true;
}

void TestFrmFlash::sectionChoice()
{
    QFETCH(bool, showAnswers);
    openQuiz(m_characterPath);
    // This is set before the section is chosen, so the choice itself decides whether the answer
    // box shows.
    quiz->Check2->setChecked(showAnswers);
    // Text left in the jump box must be cleared by the section choice, as the check below on
    // currentText requires.
    quiz->Combo1->setEditText(QStringLiteral("7"));
    // Clearing first leaves only the speech caused by the section choice.
    m_requests.clear();
    chooseSection(quiz->Command6);
    // The section's spoken name comes first, then its first question. The answer is never spoken
    // here.
    QCOMPARE(spoken(), (QStringList{QStringLiteral("Section (B)"), question(1, QStringLiteral("FlashB"))}));
    QCOMPARE(quiz->Text5->text(), QStringLiteral("Section B"));
    QCOMPARE(quiz->datPrimaryRS->RecordSource(), QStringLiteral("FlashB"));
    QCOMPARE(quiz->Combo1->currentText(), QString());
    for (QWidget *control : std::initializer_list<QWidget *>{quiz->Text1, quiz->Text3, quiz->Text4,
                                                             quiz->Text5, quiz->Combo1, quiz->Picture1,
                                                             quiz->Picture2, quiz->Picture3})
        QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
    // The answer is shown, never spoken, on a section choice.
    QCOMPARE(quiz->Text2->isVisible(), showAnswers);
    // The answer box holds the record's answer even when it is hidden.
    QCOMPARE(quiz->Text2->toPlainText(), answer(1, QStringLiteral("FlashB")));

    // The same section again starts at its first record.
    QTest::mouseClick(quiz->Picture3, Qt::LeftButton);
    // Next moved to the second record of FlashB.
    QCOMPARE(shownId(), 2);
    chooseSection(quiz->Command6);
    // Choosing the current section again returns to its first record, not to where the cursor
    // stood.
    QCOMPARE(shownId(), 1);
}

void TestFrmFlash::missingSectionIsReported()
{
    // The test bank has no FlashD, so the section that reads it fails.
    openQuiz(m_characterPath);
    m_requests.clear();
    chooseSection(quiz->Command7);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(!m_messages.first().isEmpty());
    QCOMPARE(spoken(), QStringList());
    // The failure is reported once, nothing is spoken, and the window stays open.
    QVERIFY(quiz->isVisible());
}

void TestFrmFlash::navigation_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("jumpTo");    // where the cursor stands first
    // The action is "previous", "next", "tick" or "jump:N", where N is the question number.
    QTest::addColumn<QString>("action"); // previous, next, tick, jump:N
    QTest::addColumn<bool>("showAnswers");
    QTest::addColumn<int>("expectedId");
    QTest::addColumn<QStringList>("expectedSpeech");

    const QString a = QStringLiteral("FlashA");
    const QString b = QStringLiteral("FlashB");
    QTest::newRow("previous on the first") << a << 1 << "previous" << false << 1 << QStringList{question(1)};
    QTest::newRow("previous with answers") << a << 5 << "previous" << true << 4
                                           << QStringList{question(4), answer(4)};
    QTest::newRow("next") << a << 5 << "next" << false << 6 << QStringList{question(6)};
    // Next on the last record stays there and says nothing. With answers shown, only the answer is
    // spoken again.
    QTest::newRow("next on 40") << a << 40 << "next" << false << 40 << QStringList{};
    QTest::newRow("next on 40 with answers") << a << 40 << "next" << true << 40 << QStringList{answer(40)};
    // FlashB has three rows, so Next on 3 rereads question 3 without moving.
    QTest::newRow("next on the last of a short table") << b << 3 << "next" << false << 3
                                                        << QStringList{question(3, b)};
    QTest::newRow("tick") << a << 10 << "tick" << false << 11 << QStringList{question(11)};
    QTest::newRow("tick with answers") << a << 10 << "tick" << true << 11
                                       << QStringList{question(11), answer(11)};
    QTest::newRow("jump to 1") << a << 1 << "jump:1" << false << 1 << QStringList{question(1)};
    QTest::newRow("jump to 40") << a << 1 << "jump:40" << false << 40 << QStringList{question(40)};
    // A jump past FlashB's three rows lands on its last one.
    QTest::newRow("jump beyond the table") << b << 1 << "jump:40" << false << 3
                                           << QStringList{question(3, b)};
    // A jump speaks the question only, even with answers shown.
    QTest::newRow("jump keeps the answer unspoken") << a << 1 << "jump:9" << true << 9
                                                    << QStringList{question(9)};
}

void TestFrmFlash::navigation()
{
    QFETCH(QString, table);
    QFETCH(int, jumpTo);
    QFETCH(QString, action);
    QFETCH(bool, showAnswers);
    QFETCH(int, expectedId);
    QFETCH(QStringList, expectedSpeech);

    openQuiz(m_characterPath);
    // Command6 opens FlashB, and Command1 opens FlashA for the other rows.
    chooseSection(table == QLatin1String("FlashB") ? quiz->Command6 : quiz->Command1);
    // The jump is driven by setting the index and then calling Combo1_Click directly, the same
    // path the jump rows below take.
    quiz->Combo1->setCurrentIndex(jumpTo - 1);
    quiz->Combo1_Click();
    QCOMPARE(shownId(), jumpTo);
    quiz->Check2->setChecked(showAnswers);
    // Only the action's own speech is left in the log.
    m_requests.clear();

    if (action == QLatin1String("previous")) {
        QTest::mouseClick(quiz->Picture1, Qt::LeftButton);
    } else if (action == QLatin1String("next")) {
        QTest::mouseClick(quiz->Picture3, Qt::LeftButton);
    } else if (action == QLatin1String("tick")) {
        // The timer's slot is called directly, so no test waits the 30 seconds.
        quiz->Timer1_Timer();
    } else {
        // The text after the colon is the question number: "jump:40" gives 40, and so index 39.
        const int number = action.section(QLatin1Char(':'), 1).toInt();
        quiz->Combo1->setCurrentIndex(number - 1);
        quiz->Combo1_Click();
    }
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(shownId(), expectedId);
    QCOMPARE(spoken(), expectedSpeech);
    // After every action the answer box holds the answer of the record now shown.
    QCOMPARE(quiz->Text2->toPlainText(), answer(expectedId, table));
    if (action.startsWith(QLatin1String("jump"))) {
        // No answer step: the jump box keeps the number it shows.
        QCOMPARE(quiz->Combo1->currentText(), QString::number(action.section(QLatin1Char(':'), 1).toInt()));
    } else {
        // A move leaves the answer box as the check box says and clears the jump box.
        QCOMPARE(quiz->Text2->isVisible(), showAnswers);
        QCOMPARE(quiz->Combo1->currentText(), QString());
    }
}

// Sizes around the bank's 40: a single row, a short section, exactly 40, and one longer than 40.
void TestFrmFlash::automaticAdvanceWrapsAndReadsQuestionOne_data()
{
    QTest::addColumn<int>("sectionSize");
    QTest::newRow("one question") << 1;
    QTest::newRow("short section") << 3;
    QTest::newRow("the demo bank's 40") << 40;
    QTest::newRow("long section") << 57;
}

void TestFrmFlash::automaticAdvanceWrapsAndReadsQuestionOne()
{
    QFETCH(int, sectionSize);
    // Section B gets the row's size for this test and its usual 3 after it.
    QVERIFY(writeBank(sectionSize));
    // The guard rewrites FlashB back to 3 rows whatever happens, since later tests rely on it.
    const auto restore = qScopeGuard([this] { QVERIFY(writeBank(3)); });
    const QString b = QStringLiteral("FlashB");

    openQuiz(m_characterPath);
    chooseSection(quiz->Command6);
    // With answers shown, each tick speaks the question and then the answer.
    quiz->Check2->setChecked(true);
    // Past the 40th row the tick moves on normally instead of wrapping.
    if (sectionSize > 40) {
        // Question 40 is not the end of a longer section.
        quiz->Combo1->setCurrentIndex(39);
        quiz->Combo1_Click();
        m_requests.clear();
        quiz->Timer1_Timer();
        QCOMPARE(shownId(), 41);
        QCOMPARE(spoken(), (QStringList{question(41, b), answer(41, b)}));
    }
    // The recordset moves to the last row directly. The number box follows, as the next check
    // shows.
    QVERIFY(quiz->datPrimaryRS->Recordset().MoveLast());
    QCOMPARE(shownId(), sectionSize);
    m_requests.clear();
    // A tick on the last record wraps to 1. The completion sentence is spoken first, then question
    // 1 and answer 1, and no message appears.
    quiz->Timer1_Timer();
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(shownId(), 1);
    QCOMPARE(spoken(), (QStringList{Completion, question(1, b), answer(1, b)}));
    // A one-row section would wrap again on the next tick, so the move to question 2 is checked
    // only for larger sections.
    if (sectionSize > 1) {
        m_requests.clear();
        quiz->Timer1_Timer();
        QCOMPARE(shownId(), 2);
        QCOMPARE(spoken(), (QStringList{question(2, b), answer(2, b)}));
    }
}

// A section of 120 questions: the jump list offers 1..120, Next goes past 40
// and stops at 120; the bank's 40-question section still offers 1..40.
void TestFrmFlash::sectionOfAnySize()
{
    // FlashB is written with 120 rows for this test only.
    QVERIFY(writeBank(120));
    // The guard restores the usual three-row FlashB after the test.
    const auto restore = qScopeGuard([this] { QVERIFY(writeBank(3)); });
    const QString b = QStringLiteral("FlashB");

    openQuiz(m_characterPath);
    QCOMPARE(quiz->Combo1->count(), 40); // Section A's list before any choice
    chooseSection(quiz->Command6);
    // The jump list is rebuilt from the chosen section's row count, not fixed at 40.
    QCOMPARE(quiz->Combo1->count(), 120);
    QCOMPARE(quiz->Combo1->itemText(119), QStringLiteral("120"));

    quiz->Combo1->setCurrentIndex(39);
    quiz->Combo1_Click();
    m_requests.clear();
    QTest::mouseClick(quiz->Picture3, Qt::LeftButton);
    // Next from 40 reaches 41 and speaks its question.
    QCOMPARE(shownId(), 41);
    QCOMPARE(spoken(), QStringList{question(41, b)});

    quiz->Combo1->setCurrentIndex(119);
    quiz->Combo1_Click();
    QCOMPARE(shownId(), 120);
    QCOMPARE(quiz->Text1->toPlainText(), question(120, b));
    m_requests.clear();
    // Next on the 120th and last row stays, says nothing and reports nothing.
    QTest::mouseClick(quiz->Picture3, Qt::LeftButton);
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(shownId(), 120);
    QCOMPARE(spoken(), QStringList());

    chooseSection(quiz->Command1);
    // Going back to FlashA rebuilds the list at 40 entries and empties the jump box.
    QCOMPARE(quiz->Combo1->count(), 40);
    QCOMPARE(quiz->Combo1->currentText(), QString());
}

// File > Import Questions... builds a new bank from the one open and puts
// the quiz on it, at the section the questions went into; a bank that lacks a
// section cannot be built on, and says which.
void TestFrmFlash::importedQuestionsAreAsked()
{
    // The CSV file lives in the user's home, with a header row and 120 rows.
    const QString csv = QDir(m_home.path()).filePath(QStringLiteral("own questions.csv"));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Question,Answer\r\n");
    for (int id = 1; id <= 120; ++id)
        file.write(QStringLiteral("Own question %1,Own answer %1\r\n").arg(id).toUtf8());
    file.close();
    // Imported banks are written under the user's data folder. The guard removes that folder at
    // the end.
    const QString banks = QDir(m_home.path()).filePath(QStringLiteral("data/parlenta/banks"));
    const auto removeBanks = qScopeGuard([banks] { QDir(banks).removeRecursively(); });

    openQuiz(m_characterPath);
    // The bank the quiz has open now, kept for comparison after the refused import.
    const QString bundled = quiz->datPrimaryRS->DatabaseName();
    // Runs the import into section index section, which index 1 shows to be Section B. It returns
    // null if no dialog shows or the file is still being read after 60 seconds. Otherwise it
    // returns the dialog after Import is clicked.
    auto importInto = [this, &csv](int section) {
        quiz->importAction->trigger();
        auto *dialog = quiz->findChild<importui::ImportDialog *>();
        if (!dialog || !dialog->isVisible())
            return static_cast<importui::ImportDialog *>(nullptr);
        dialog->readFile(csv);
        // The file is read in the background, so the dialog is polled until it is no longer busy.
        if (!QTest::qWaitFor([dialog] { return !dialog->isBusy(); }, 60000))
            return static_cast<importui::ImportDialog *>(nullptr);
        dialog->sectionOptions[section]->setChecked(true);
        QTest::mouseClick(dialog->importButton, Qt::LeftButton);
        return dialog;
    };

    // The test's bank has no Section D.
    importui::ImportDialog *refused = importInto(1);
    // The dialog itself appeared and ran.
    QVERIFY(refused);
    // The refusal arrives later, so the check waits up to 60 seconds for exactly one message.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages.size(), 1, 60000);
    QVERIFY2(m_messages.first().contains(QStringLiteral("FlashD")), qPrintable(m_messages.first()));
    // The dialog stays open after the refusal, and no bank is written to the banks folder.
    QVERIFY(refused->isVisible());
    QVERIFY(!QDir(banks).exists() || QDir(banks).isEmpty());
    QTest::mouseClick(refused->cancelButton, Qt::LeftButton);
    // Cancel closes the dialog, and the quiz stays on the bank it had.
    QTRY_VERIFY(!quiz->findChild<importui::ImportDialog *>());
    QCOMPARE(quiz->datPrimaryRS->DatabaseName(), bundled);
    m_messages.clear();

    // The bank is rewritten with all four sections, so the import can build on it.
    const jet::Status full = jet::writeJet4Database(
        QDir(m_folder.path()).filePath(QStringLiteral("Vantreldemo.mdb")),
        {section(QStringLiteral("FlashA"), 40), section(QStringLiteral("FlashB"), 3), section(QStringLiteral("FlashC"), 2),
         section(QStringLiteral("FlashD"), 1)},
        QString::fromLatin1(Password));
    QVERIFY(full.hasValue());
    // The guard goes in after the rewrite, so the usual three-section bank returns at the end.
    const auto restore = qScopeGuard([this] { QVERIFY(writeBank(3)); });
    m_requests.clear();
    QVERIFY(importInto(1));
    // The quiz moves to the new bank's Section B once the import finishes.
    QTRY_COMPARE_WITH_TIMEOUT(quiz->Text5->text(), QStringLiteral("Section B"), 60000);
    QCOMPARE(m_messages, QStringList());
    // The new bank sits in the banks folder and is named after the CSV file with an .mdb
    // extension.
    QCOMPARE(QFileInfo(quiz->datPrimaryRS->DatabaseName()).absolutePath(), QDir(banks).absolutePath());
    QCOMPARE(QFileInfo(quiz->datPrimaryRS->DatabaseName()).fileName(), QStringLiteral("own questions.mdb"));
    QCOMPARE(quiz->Text1->toPlainText(), QStringLiteral("Own question 1"));
    // The imported first question is among what was spoken, though not necessarily the only thing
    // said.
    QVERIFY2(spoken().contains(QStringLiteral("Own question 1")), qPrintable(spoken().join(u'|')));
    QTRY_VERIFY(!quiz->findChild<importui::ImportDialog *>());

    // All 120 are there to jump to; the other sections are the bank's own.
    QCOMPARE(quiz->Combo1->count(), 120);
    quiz->Combo1->setCurrentIndex(119);
    quiz->Combo1_Click();
    QCOMPARE(quiz->Text1->toPlainText(), QStringLiteral("Own question 120"));
    chooseSection(quiz->Command7);
    // Section D of the new bank carries the old bank's FlashD row, so the other sections were
    // copied.
    QCOMPARE(quiz->Text1->toPlainText(), question(1, QStringLiteral("FlashD")));
    QCOMPARE(m_messages, QStringList());
}

void TestFrmFlash::navigationFailurePath()
{
    openQuiz(m_characterPath);
    // An empty section: the number box holds no number.
    chooseSection(quiz->Command4);
    QCOMPARE(m_messages.size(), 1);
    // Choosing the empty section reports once, naming the table.
    QVERIFY(m_messages.first().contains(QLatin1String("FlashC")));
    m_messages.clear();
    QCOMPARE(quiz->Text3->text(), QString());
    // The timer is started by hand, so the checks below can confirm that failures leave it
    // running.
    quiz->Timer1->start();
    m_requests.clear();
    // Next first, then Previous.
    for (QWidget *picture : std::initializer_list<QWidget *>{quiz->Picture3, quiz->Picture1})
        QTest::mouseClick(picture, Qt::LeftButton);
    quiz->Timer1_Timer();
    // Next and the tick read the number box and fail; Previous moves nothing
    // without a current record and reads the empty question.
    QCOMPARE(m_messages.size(), 2);
    for (const QString &message : m_messages)
        QVERIFY(message.contains(QLatin1String("not a number")));
    // The single empty string is Previous reading the empty question box.
    QCOMPARE(spoken(), QStringList{QString()});
    QVERIFY(quiz->Timer1->isActive());
    QVERIFY(quiz->Timer1->isActive());

    // A jump in the empty table reports too.
    m_messages.clear();
    // A jump in the empty table reports a failure as well.
    quiz->Combo1->setCurrentIndex(4);
    quiz->Combo1_Click();
    QCOMPARE(m_messages.size(), 1);
}

void TestFrmFlash::answerAndShowAnswers()
{
    openQuiz(m_characterPath);
    chooseSection(quiz->Command1);
    m_requests.clear();
    // Show Answer reveals and speaks the answer without ticking the check box.
    QTest::mouseClick(quiz->Picture2, Qt::LeftButton);
    QVERIFY(quiz->Text2->isVisible());
    QVERIFY(!quiz->Check2->isChecked());
    QCOMPARE(spoken(), QStringList{answer(1)});

    m_requests.clear();
    // Ticking Show Answers while the answer is already visible speaks it again.
    QTest::mouseClick(quiz->Check2, Qt::LeftButton);
    QVERIFY(quiz->Check2->isChecked());
    QVERIFY(quiz->Text2->isVisible());
    QCOMPARE(spoken(), QStringList{answer(1)});

    m_requests.clear();
    // Unticking hides the answer and says nothing.
    QTest::mouseClick(quiz->Check2, Qt::LeftButton);
    QVERIFY(!quiz->Text2->isVisible());
    QCOMPARE(spoken(), QStringList());
}

void TestFrmFlash::autoNextTimer()
{
    openQuiz(m_characterPath);
    QCOMPARE(quiz->Check3->text(), QStringLiteral("Auto Next - 30 sec"));
    // The interval matches the label's 30 seconds.
    QCOMPARE(quiz->Timer1->interval(), 30000);
    QVERIFY(!quiz->Timer1->isActive());
    QTest::mouseClick(quiz->Check3, Qt::LeftButton);
    QVERIFY(quiz->Timer1->isActive());
    // More than 29 seconds remaining means the tick started the timer just now.
    QCOMPARE(quiz->Timer1->remainingTime() > 29000, true);
    QTest::mouseClick(quiz->Check3, Qt::LeftButton);
    // Unticking stops the timer.
    QVERIFY(!quiz->Timer1->isActive());
}

void TestFrmFlash::balloonBoxDoesWhatItSays()
{
    openQuiz(m_characterPath);
    m_requests.clear();
    QTest::mouseClick(quiz->Check1, Qt::LeftButton);
    // Each click sets the character balloon's style. The request log records it in lower-case hex
    // without leading zeros, as the last check shows.
    QCOMPARE(quiz->characterHolder.Character->Balloon().Style(), 0x021C000Fu);
    QTest::mouseClick(quiz->Check1, Qt::LeftButton);
    QCOMPARE(quiz->characterHolder.Character->Balloon().Style(), 0x021C0004u);
    QCOMPARE(m_requests, (QList<QPair<QString, QString>>{{"Balloon", "21c000f"}, {"Balloon", "21c0004"}}));
}

void TestFrmFlash::showAndHideCharacter()
{
    openQuiz(m_characterPath);
    m_requests.clear();
    // Label6 hides the character and Label7 shows it, each by setting its option button, as the
    // order of the logged requests shows.
    QTest::mouseClick(quiz->Label6, Qt::LeftButton);
    QVERIFY(quiz->Option1[1]->isChecked());
    QTest::mouseClick(quiz->Label7, Qt::LeftButton);
    QVERIFY(quiz->Option1[0]->isChecked());
    // Clicking the hide option itself hides the character as well, making three requests in all.
    QTest::mouseClick(quiz->Option1[1], Qt::LeftButton);
    QVERIFY(quiz->Option1[1]->isChecked());
    QCOMPARE(m_requests, (QList<QPair<QString, QString>>{{"Hide", ""}, {"Show", ""}, {"Hide", ""}}));

    // Without a character the same clicks ask nothing of anybody.
    cleanup();
    openQuiz(std::nullopt);
    m_requests.clear();
    QTest::mouseClick(quiz->Label7, Qt::LeftButton);
    QTest::mouseClick(quiz->Check1, Qt::LeftButton);
    QTest::mouseClick(quiz->Picture2, Qt::LeftButton);
    // With no character loaded, the show, balloon and answer clicks send no request and raise no
    // message.
    QCOMPARE(m_requests, (QList<QPair<QString, QString>>{}));
    QCOMPARE(m_messages, QStringList());
}

void TestFrmFlash::selectAgentCancelKeepsTheCharacter()
{
    openQuiz(m_characterPath);
    // A QPointer becomes null if the character is deleted, so the comparison below would catch a
    // silent replacement.
    QPointer<agent::AgentCharacter> first = quiz->characterHolder.Character;
    const QString caption = quiz->windowTitle();
    // The next Select Agent dialog is cancelled.
    m_dialogAnswers.push_back(std::nullopt);
    QTest::mouseClick(quiz->Command3, Qt::LeftButton);
    QCOMPARE(quiz->characterHolder.Character, first);
    QCOMPARE(quiz->windowTitle(), caption);
    QCOMPARE(m_messages, QStringList());
    m_requests.clear();
    QTest::mouseClick(quiz->Command1, Qt::LeftButton);
    // The kept character still speaks: the section's name and question 1.
    QCOMPARE(spoken().size(), 2);

    // Loading again replaces the character under the same identifier.
    m_dialogAnswers.push_back(m_characterPath);
    // A successful second load registers the new character under the same "CharacterID".
    QTest::mouseClick(quiz->Command3, Qt::LeftButton);
    QVERIFY(quiz->characterHolder.Character);
    QCOMPARE(quiz->MyAgent->Characters().Character(QStringLiteral("CharacterID")),
             quiz->characterHolder.Character.data());
}

void TestFrmFlash::selectAgentFailureLeavesNoCharacter_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("not a character file") << "broken.acs";
    QTest::newRow("cut short") << "truncated.acs";
    QTest::newRow("Agent 1.5 compound document") << "agent15.acs";
    QTest::newRow("no such file") << "missing.acs";
    QTest::newRow("named pipe") << "pipe.acs";
    QTest::newRow("folder") << "folder.acs";
    // QDir::filePath returns an absolute name unchanged, so this row reads /dev/zero itself.
    QTest::newRow("device that never ends") << "/dev/zero";
}

void TestFrmFlash::selectAgentFailureLeavesNoCharacter()
{
    QFETCH(QString, fileName);
    openQuiz(m_characterPath);
    const QString path = QDir(m_folder.path()).filePath(fileName);
    m_dialogAnswers.push_back(path);
    QTest::mouseClick(quiz->Command3, Qt::LeftButton);

    // The usual sentence, then the reason the character tool gives.
    const acs::ErrorOr<acs::CharacterFile> reason = acs::CharacterFile::open(path);
    // The expected reason is taken from the character reader itself, so the test follows that
    // reader's wording.
    QVERIFY(reason.isError());
    QVERIFY(!reason.errorMessage().isEmpty());
    // Exactly one message: the fixed sentence with the path, a newline, then the reader's reason.
    QCOMPARE(m_messages, QStringList{QStringLiteral("There was an error opening the file ") + path
                                     + QLatin1Char('\n') + reason.errorMessage()});
    QVERIFY(!quiz->characterHolder.Character);
    // The failed load also drops the character that was loaded before, both from the holder and
    // from the agent's list.
    QCOMPARE(quiz->MyAgent->Characters().Character(QStringLiteral("CharacterID")), nullptr);
    // The quiz goes on without speech.
    m_requests.clear();
    QTest::mouseClick(quiz->Command1, Qt::LeftButton);
    // Choosing a section still works, silently.
    QCOMPARE(shownId(), 1);
    QCOMPARE(spoken(), QStringList());
}

void TestFrmFlash::menusOpenPagesAndWindows()
{
    openQuiz(std::nullopt);
    quiz->VantrelBrainDumps_Click();
    quiz->VantrelBook_Click();
    // Each menu item hands one address to the opener, in click order.
    QCOMPARE(m_addresses, (QStringList{QStringLiteral("https://www.parlenta.example/search"),
                                       QStringLiteral("https://www.parlenta.example/books")}));
    quiz->About_Click();
    FrmAbout *about = forms::WindowRegistry::instance().find<FrmAbout>();
    QVERIFY(about);
    quiz->About_Click();
    // A second About returns the window already open instead of creating another.
    QCOMPARE(forms::WindowRegistry::instance().find<FrmAbout>(), about);
}

void TestFrmFlash::wallpaperRetilesTheQuiz()
{
    openQuiz(std::nullopt);
    QVERIFY(QTest::qWaitForWindowExposed(quiz));
    // A pixel two in from the corner of the client area shows the tile colour, since tile 1 is
    // filled with dark cyan.
    const auto tileColour = [this] { return quiz->client->grab().toImage().pixelColor(2, 2); };
    // The tiles are saved as JPEG, so the red channel is allowed to drift by up to 15.
    QVERIFY(qAbs(tileColour().red() - QColor(Qt::darkCyan).red()) < 16);
    QTest::mouseClick(quiz->Command9, Qt::LeftButton);
    auto *chooser = forms::WindowRegistry::instance().find<frmWallpaper>();
    QVERIFY(chooser);
    // The third wallpaper choice gives a strongly red background, and raises no message.
    QTest::mouseClick(chooser->Picture.at(2), Qt::LeftButton);
    QCOMPARE(m_messages, QStringList());
    QVERIFY(tileColour().red() > 200);
    // The cell stays the size the empty box had.
    QCOMPARE(appearance::tiledBackgroundOf(quiz->client)->cellSize(), QSize(100, 100));
}

void TestFrmFlash::fontsWindowChangesTheQuestionAndAnswerBoxes()
{
    openQuiz(std::nullopt);
    QTest::mouseClick(quiz->Command5, Qt::LeftButton);
    auto *fonts = forms::WindowRegistry::instance().find<frmCFonts>();
    QVERIFY(fonts);
    // Boxes that differ keep differing: each grows from its own size.
    QFont answerFont = quiz->Text2->font();
    answerFont.setPointSizeF(10);
    quiz->Text2->setFont(answerFont);
    // The enlarge action takes the answer box from 10 to 13 points and sets the question box and
    // Text6 to their own sizes.
    QTest::mouseClick(fonts->cmdAction[1], Qt::LeftButton);
    QCOMPARE(quiz->Text1->font().pointSizeF(), 17.25);
    QCOMPARE(quiz->Text2->font().pointSizeF(), 13.0);
    QCOMPARE(quiz->Text6->font().pointSizeF(), 13.5);

    fonts->Option1[0]->setChecked(true);
    // Choosing colour 0 with the first option sets the Base colour of both the question and answer
    // boxes.
    fonts->Picture2_MouseUp(1, 0);
    const QColor picked = forms::colorFromValue(CFonts::ColorTable.shownColor(0).value());
    QCOMPARE(quiz->Text1->palette().color(QPalette::Base), picked);
    QCOMPARE(quiz->Text2->palette().color(QPalette::Base), picked);
}

void TestFrmFlash::exitClosesEveryWindow()
{
    auto &registry = forms::WindowRegistry::instance();
    registry.show<frmIntro>();
    openQuiz(m_characterPath);
    registry.show<FrmAbout>();
    // The spy is attached before Exit, so it counts the registry's last-window signal.
    QSignalSpy ended(&registry, &forms::WindowRegistry::lastWindowClosed);
    QTest::mouseClick(quiz->Picture5, Qt::LeftButton);
    QCOMPARE(registry.loadedCount(), 0);
    // Exit unloads the intro, the quiz and About together, and the last-window signal fires
    // exactly once.
    QCOMPARE(ended.count(), 1);
}

void TestFrmFlash::keyboardAndAccessibility()
{
    openQuiz(m_characterPath);
    chooseSection(quiz->Command1);
    m_requests.clear();
    quiz->Picture3->setFocus();
    // Space on Next and Return on Previous move like clicks, and Return on a section button
    // chooses that section.
    QTest::keyClick(quiz->Picture3, Qt::Key_Space);
    QCOMPARE(shownId(), 2);
    QTest::keyClick(quiz->Picture1, Qt::Key_Return);
    QCOMPARE(shownId(), 1);
    QTest::keyClick(quiz->Command6, Qt::Key_Return);
    QCOMPARE(quiz->Text5->text(), QStringLiteral("Section B"));

    // The accessible names a screen reader announces for each control.
    const QList<QPair<QWidget *, QString>> names = {
        {quiz->Picture1, "Previous"}, {quiz->Picture2, "Show Answer"}, {quiz->Picture3, "Next"},
        {quiz->Picture5, "Exit"}, {quiz->Text1, "Question"}, {quiz->Text2, "Answer"},
        {quiz->Text3, "Question number"}, {quiz->Text5, "Section"}, {quiz->Combo1, "Select Question #"},
        {quiz->Command1, "Section A"}, {quiz->Check3, "Auto Next - 30 sec"},
        {quiz->Option1[0], "Show Character"}, {quiz->Option1[1], "Hide Character"}};
    for (const auto &[control, name] : names)
        QCOMPARE(control->accessibleName(), name);
    for (QWidget *picture : std::initializer_list<QWidget *>{quiz->Picture1, quiz->Picture2,
                                                             quiz->Picture3, quiz->Picture5})
        QCOMPARE(picture->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
}

void TestFrmFlash::boxesReadInEveryColourScheme_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("box");

    // Six boxes under two schemes give twelve rows.
    for (const bool dark : {false, true}) {
        for (const char *box : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6"})
            QTest::addRow("%s, %s scheme", box, dark ? "dark" : "light") << dark << QString::fromLatin1(box);
    }
}

// Under any desktop scheme the quiz's boxes are drawn in the colours of their
// design, both the text's and the background's, so they stay readable.
void TestFrmFlash::boxesReadInEveryColourScheme()
{
    QFETCH(bool, dark);
    QFETCH(QString, box);

    const QPalette before = QApplication::palette();
    // The desktop palette is put back however the test ends, or later tests would run under the
    // dark scheme.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    if (dark)
        QApplication::setPalette(darkScheme());
    openQuiz(m_characterPath);
    chooseSection(quiz->Command1);
    // Ticking Show Answers makes the answer box visible, so it can be measured like the others.
    QTest::mouseClick(quiz->Check2, Qt::LeftButton);
    auto *widget = quiz->findChild<QWidget *>(box);
    QVERIFY(widget && widget->isVisible());
    // A multi-line box draws its text on its viewport.
    auto *textArea = qobject_cast<QPlainTextEdit *>(widget);
    // The viewport is grabbed for text edits. Otherwise the whole widget is grabbed.
    const QImage drawn = (textArea ? textArea->viewport() : widget)->grab().toImage();
    const double measured = drawnContrast(drawn);
    if (box == QLatin1String("Text1"))
        qInfo("question box under the %s scheme: contrast %.1f:1", dark ? "dark" : "light", measured);
    // Each box must reach at least 4.5:1 between its text and its background.
    QVERIFY2(measured >= 4.5, qPrintable(QStringLiteral("%1:1").arg(measured, 0, 'f', 2)));
}

// The quiz's controls are laid out for 8.25 points; the platform's dialogs
// opened over it keep the desktop's font.
void TestFrmFlash::designFontStaysInTheDesignsWindows()
{
    QFont desktop = QApplication::font();
    // The desktop font is made 11 points, so that it differs from the quiz's 8.25.
    desktop.setPointSizeF(11);
    const QFont before = QApplication::font();
    QApplication::setFont(desktop);
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    openQuiz(std::nullopt);
    QCOMPARE(quiz->font().pointSizeF(), 8.25);
    QCOMPARE(quiz->Command3->font().pointSizeF(), 8.25);
    // The quiz's 8.25 stays on the quiz's own widgets, and the application font is left at 11.
    QCOMPARE(QApplication::font().pointSizeF(), 11.0);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Parlenta"), QStringLiteral("text"), QMessageBox::Ok, quiz);
    QCOMPARE(box.font().pointSizeF(), 11.0);
    QFileDialog dialog(quiz);
    // A Qt dialog rather than the platform's own, so its font can be read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QCOMPARE(dialog.font().pointSizeF(), 11.0);
    // The character file dialog is parented to the quiz and still takes the desktop font.
    character::CharacterFileDialog characters(quiz, QDir::tempPath(), {}, QStringLiteral("Characters (*.acs)"));
    QCOMPARE(characters.font().pointSizeF(), 11.0);
}

void TestFrmFlash::speechFollowsTheScreen_data()
{
    QTest::addColumn<QString>("acts");
    // What the character still has to say afterwards: "~" marks a text it
    // says without a sound.
    QTest::addColumn<QStringList>("pending");

    // An empty act list leaves only the section choice's speech queued after the welcome.
    QTest::newRow("a section: the welcome, then the section")
        << "" << QStringList{Welcome, "Section (A)", question(1)};
    // Each new question cuts what was still queued for the question before, but not the welcome.
    QTest::newRow("three quick Nexts: the welcome and the last question")
        << "next next next" << QStringList{Welcome, question(4)};
    QTest::newRow("Next and Previous") << "next previous" << QStringList{Welcome, question(1)};
    QTest::newRow("with the answers shown") << "answers next next"
                                            << QStringList{Welcome, question(3), answer(3)};
    QTest::newRow("a jump") << "next jump" << QStringList{Welcome, question(7)};
    // Escape clears the whole queue, the welcome included.
    QTest::newRow("Escape silences everything") << "next escape" << QStringList{};
    // With the screen reader on, the question is still queued, but marked to be said without
    // sound.
    QTest::newRow("the screen reader reads the questions")
        << "reader next" << QStringList{Welcome, "~" + question(2)};
}

// A new question ends what the character still had to say about the ones
// before, so the voice reads what the screen shows.
void TestFrmFlash::speechFollowsTheScreen()
{
    QFETCH(QString, acts);
    QFETCH(QStringList, pending);

    // The queue is read from the character itself, so what counts is what is still pending, not
    // what was requested.
    openQuiz(m_characterPath);
    QVERIFY(quiz->characterHolder.Character);
    // The window must be active for the key clicks below to reach it.
    QVERIFY(activate(quiz));
    chooseSection(quiz->Command1);
    for (const QString &act : acts.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (act == QLatin1String("next"))
            QTest::keyClick(quiz->Text1, Qt::Key_PageDown);
        else if (act == QLatin1String("previous"))
            QTest::keyClick(quiz->Text1, Qt::Key_PageUp);
        else if (act == QLatin1String("answers"))
            QTest::mouseClick(quiz->Check2, Qt::LeftButton);
        else if (act == QLatin1String("escape"))
            QTest::keyClick(quiz->Text1, Qt::Key_Escape);
        else if (act == QLatin1String("reader"))
            quiz->screenReaderAction->setChecked(true);
        else if (act == QLatin1String("jump")) {
            quiz->Combo1->setFocus();
            // Index 5 is question 6, and Down then moves the jump to question 7.
            quiz->Combo1->setCurrentIndex(5);
            QTest::keyClick(quiz->Combo1, Qt::Key_Down);
        }
    }
    QStringList texts;
    // Only Speak requests still waiting count. Silent ones get a "~" in front.
    for (const agent::AgentRequest &request : quiz->characterHolder.Character->pendingRequests()) {
        if (request.kind == agent::AgentRequest::Speak)
            texts << (request.silent ? QStringLiteral("~") : QString()) + request.text;
    }
    QCOMPARE(texts, pending);
}

void TestFrmFlash::hideCharacterHidesAtOnce()
{
    openQuiz(m_characterPath);
    agent::AgentCharacter *character = quiz->characterHolder.Character;
    QVERIFY(character);
    // On screen, and still with the welcome to say.
    QTRY_VERIFY(character->isVisibleOnScreen());
    // The welcome is still queued when the hide is clicked.
    QVERIFY(!character->pendingRequests().isEmpty());
    QTest::mouseClick(quiz->Label6, Qt::LeftButton);
    // Hiding takes effect at once instead of waiting for the queued speech to finish.
    QVERIFY(!character->isVisibleOnScreen());
    QVERIFY(quiz->Option1[1]->isChecked());
}

void TestFrmFlash::keysMoveThroughTheQuiz_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<int>("id");       // the question shown afterwards
    QTest::addColumn<bool>("answered"); // the answer box shown

    QTest::newRow("Page Down on a section button") << "Command1" << QKeySequence(Qt::Key_PageDown) << 2 << false;
    QTest::newRow("Right on a check box") << "Check3" << QKeySequence(Qt::Key_Right) << 2 << false;
    QTest::newRow("Page Up on the question") << "Text1" << QKeySequence(Qt::Key_PageUp) << 1 << false;
    QTest::newRow("Space on the question") << "Text1" << QKeySequence(Qt::Key_Space) << 1 << true;
    QTest::newRow("Return on the number") << "Text3" << QKeySequence(Qt::Key_Return) << 1 << true;
    // Ctrl+Return on a button shows the answer rather than pressing the button.
    QTest::newRow("Ctrl+Return on a button") << "Command3" << QKeySequence(Qt::CTRL | Qt::Key_Return) << 1 << true;
    // Keys the focused control takes itself stay with it.
    QTest::newRow("Space on a check box") << "Check1" << QKeySequence(Qt::Key_Space) << 1 << false;
    // "Option1(0)" is the object name of the first option button.
    QTest::newRow("Right on the show option") << "Option1(0)" << QKeySequence(Qt::Key_Right) << 1 << false;
}

// Previous, Answer and Next from the keyboard, wherever the focus is not in a
// control that takes the key itself.
void TestFrmFlash::keysMoveThroughTheQuiz()
{
    QFETCH(QString, focus);
    QFETCH(QKeySequence, key);
    QFETCH(int, id);
    QFETCH(bool, answered);

    openQuiz(m_characterPath);
    QVERIFY(activate(quiz));
    chooseSection(quiz->Command1);
    auto *control = quiz->findChild<QWidget *>(focus);
    QVERIFY(control);
    control->setFocus(Qt::TabFocusReason);
    // The key sequence is split into its key and its modifiers for keyClick.
    QTest::keyClick(control, Qt::Key(key[0].key()), key[0].keyboardModifiers());
    // Still Section A, so no key pressed the focused section button.
    QCOMPARE(quiz->Text5->text(), QStringLiteral("Section A"));
    QCOMPARE(shownId(), id);
    QCOMPARE(quiz->Text2->isVisible(), answered);
    // The commands stand in the Quiz menu with their keys.
    QCOMPARE(quiz->nextAction->shortcut(), QKeySequence(Qt::Key_PageDown));
    QCOMPARE(quiz->previousAction->shortcut(), QKeySequence(Qt::Key_PageUp));
    // The Quiz menu carries Page Down, Page Up and Space as its shortcuts.
    QCOMPARE(quiz->answerAction->shortcut(), QKeySequence(Qt::Key_Space));
}

// The jump list opened and picked by keys (Alt+Down, End, Return) jumps to
// the last question; the Return that picks is not the quiz's answer key.
void TestFrmFlash::jumpListPickByKeysShowsNoAnswer()
{
    openQuiz(m_characterPath);
    QVERIFY(activate(quiz));
    chooseSection(quiz->Command1);
    quiz->Combo1->setFocus(Qt::TabFocusReason);
    // Alt+Down goes to whatever has focus inside the jump box and opens its list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(quiz->Combo1->view()->isVisible());
    QTest::keyClick(quiz->Combo1->view(), Qt::Key_End);
    // The spy is made after End, so it counts only the pick made by Return.
    QSignalSpy picks(quiz->Combo1, &forms::PickList::picked);
    QTest::keyClick(quiz->Combo1->view(), Qt::Key_Return);
    QTRY_VERIFY(!quiz->Combo1->view()->isVisible());
    // The number box follows the pick once the list has closed.
    QTRY_COMPARE(quiz->Text3->text(), QStringLiteral("40"));
    QCoreApplication::processEvents();
    // The Return that picked from the list did not show the answer.
    QVERIFY(!quiz->Text2->isVisible());
    // With a screen reader running, the accessibility bridge holds each key
    // for the reader and then hands it again to the window it was meant
    // for: here the list, closed by then. That Return is spent.
    QWindow *list = quiz->Combo1->view()->window()->windowHandle();
    // The list's window is the one a held key would be handed back to.
    QVERIFY(list);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(list, &press);
    QCoreApplication::sendEvent(list, &release);
    QCoreApplication::processEvents();
    // Replaying Return to the closed list picks nothing more, shows no answer and leaves question
    // 40.
    QCOMPARE(picks.count(), 1);
    QVERIFY(!quiz->Text2->isVisible());
    QCOMPARE(quiz->Text3->text(), QStringLiteral("40"));
}

void TestFrmFlash::handbookOnF1()
{
    QFile handbook(QDir(m_folder.path()).filePath(QStringLiteral("handbook.html")));
    QVERIFY(handbook.open(QIODevice::WriteOnly));
    // The page's contents do not matter, only that the file exists.
    handbook.write("<title>Parlenta handbook</title>");
    handbook.close();
    openQuiz(std::nullopt);
    QVERIFY(activate(quiz));
    QTest::keyClick(quiz->Command1, Qt::Key_F1);
    // F1 opens the handbook beside the program as a local file address.
    QCOMPARE(m_addresses, QStringList{QUrl::fromLocalFile(handbook.fileName()).toString()});
    QVERIFY(handbook.remove());
    QTest::keyClick(quiz->Command1, Qt::Key_F1);
    // With the file gone, F1 reports once, naming the handbook.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QLatin1String("handbook")), qPrintable(m_messages.first()));
}

// On a screen scaled to 200% the word pictures are drawn from their 2x
// pictures, pixel for pixel, not enlarged from the 1x ones.
void TestFrmFlash::picturesAreSharpAtTwiceTheSize()
{
    openQuiz(std::nullopt);
    for (forms::PictureBox *box : {quiz->Picture1, quiz->Picture2, quiz->Picture3, quiz->Picture5}) {
        const QImage &sharp = box->sharpPicture();
        // Each word picture has a 2x version, with a pixel ratio of 2 and twice the size of the 1x
        // picture.
        QVERIFY2(!sharp.isNull(), qPrintable(box->objectName()));
        QCOMPARE(sharp.devicePixelRatio(), 2.0);
        QCOMPARE(sharp.size(), box->picture().size() * 2);
        // The whole picture fits its box.
        QVERIFY2(box->width() >= box->picture().width() && box->height() >= box->picture().height(),
                 qPrintable(box->objectName()));
        // The box is rendered into an image at twice its size with ratio 2, as a 200% screen would
        // draw it.
        QImage screen(box->size() * 2, QImage::Format_RGB32);
        screen.setDevicePixelRatio(2.0);
        box->render(&screen);
        // Only the top-left area as large as the sharp picture is compared.
        const QImage shown = screen.copy(QRect(QPoint(0, 0), sharp.size())).convertToFormat(QImage::Format_RGB32);
        QImage expected = sharp.convertToFormat(QImage::Format_RGB32);
        // Both images are set to ratio 1, so the comparison rests on their pixels.
        expected.setDevicePixelRatio(1.0);
        QImage plainShown = shown;
        plainShown.setDevicePixelRatio(1.0);
        QCOMPARE(plainShown, expected);
    }
}

// A full QApplication, since the tests create windows, grab widgets and send keys.
QTEST_MAIN(TestFrmFlash)
#include "tst_frmflash.moc"
