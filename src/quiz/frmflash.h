#pragma once

#include "appearance/quizlooks.h"
#include "character/loadcharacter.h"
#include "forms/form.h"
#include "forms/notice.h"

#include <QHash>
#include <QList>

#include <array>
#include <optional>

class QAction;
class QCheckBox;
class QKeyEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QuizProgress;

namespace agent {
class AgentControl;
}
namespace forms {
class PictureBox;
class PickList;
}
namespace jet {
class DataControl;
}

// The quiz window: shows one question of the bank at a time, steps through a
// section, reveals answers, and hands every text to the character to speak.
// The fonts window and the tile chooser change its looks through QuizLooks.
class frmFlash : public forms::Form, public appearance::QuizLooks
{
    Q_OBJECT
    Q_INTERFACES(appearance::QuizLooks)

public:
    explicit frmFlash(QWidget *parent = nullptr);
    ~frmFlash() override;

    void load() override;

    QFont boxFont(Box box) const override;
    void setBoxFont(Box box, const QFont &font) override;
    void setBoxForeColor(Box box, quint32 foreColor) override;
    void setBoxBackColor(Box box, quint32 backColor) override;
    binary::ErrorOr<void> loadTile(const QString &path) override;

    // Switches the quiz to the question bank at path, opened with password.
    // The bank must hold the tables FlashA to FlashD. The quiz then stands on
    // the first question of `section` (0 for A) and announces it as a
    // section change does,
    // and the bank heads the File menu's recent banks and opens at the next
    // start. On failure the quiz stays on the bank it had and the message,
    // which names the file and what is wrong, is returned for the caller to
    // show; nothing is shown here.
    binary::ErrorOr<void> openBankFile(const QString &path, const QString &password, int section = 0);
    // The bank the quiz reads now, and the password it was opened with.
    QString bankPath() const { return m_bankPath; }
    QString bankPassword() const { return m_bankPassword; }

    // The creation steps' outcome of loading a character.
    character::LoadOutcome startupOutcome() const { return m_startupOutcome; }

    QMenuBar *menuBar = nullptr;
    QWidget *client = nullptr; // the client area below the menu bar
    QLineEdit *Text6 = nullptr;
    QLineEdit *Text5 = nullptr;
    QLineEdit *Text4 = nullptr;
    QLineEdit *Text3 = nullptr;
    QPlainTextEdit *Text1 = nullptr;
    QPlainTextEdit *Text2 = nullptr;
    forms::PictureBox *Picture1 = nullptr;
    forms::PictureBox *Picture2 = nullptr;
    forms::PictureBox *Picture3 = nullptr;
    forms::PictureBox *Picture5 = nullptr;
    forms::PictureBox *Picture4 = nullptr;
    jet::DataControl *datPrimaryRS = nullptr;
    QTimer *Timer1 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QFrame *Frame5 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command6 = nullptr;
    QPushButton *Command4 = nullptr;
    QPushButton *Command7 = nullptr;
    QFrame *Frame4 = nullptr;
    std::array<QRadioButton *, 2> Option1{};
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command5 = nullptr;
    QPushButton *Command9 = nullptr;
    QLabel *Label1 = nullptr;
    forms::PickList *Combo1 = nullptr;
    QFrame *Frame3 = nullptr;
    QLabel *Label5 = nullptr;
    QCheckBox *Check1 = nullptr;
    QCheckBox *Check2 = nullptr;
    QCheckBox *Check3 = nullptr;
    agent::AgentControl *MyAgent = nullptr;
    // The learner's marks, the drill and the progress window.
    QuizProgress *progress = nullptr;
    // Tells a screen reader of each new question, wherever the focus is.
    forms::Notice *questionNotice = nullptr;

    // The character the window talks to, or none.
    character::CharacterHolder characterHolder;

    // Handlers, one per control and event.
    void Command1_Click();
    void Command6_Click();
    void Command4_Click();
    void Command7_Click();
    void Picture1_Click();
    void Picture2_Click();
    void Picture3_Click();
    void Picture5_Click();
    void Timer1_Timer();
    void Check1_Click();
    void Check2_Click();
    void Check3_Click();
    void Combo1_Click();
    void Command3_Click();
    void Option1_Click();
    void Label6_Click();
    void Label7_Click();
    void VantrelBrainDumps_Click();
    void VantrelBook_Click();
    void About_Click();
    void Command5_Click();
    void Command9_Click();
    void Handbook_Click();
    void StopSpeaking_Click();
    void OpenQuestionBank_Click();
    // One of the File menu's recent banks, 0 the latest.
    void RecentBank_Click(int index);
    void ImportQuestions_Click();

    // The quiz's keyboard commands, in its Quiz menu.
    QAction *previousAction = nullptr;
    QAction *answerAction = nullptr;
    QAction *nextAction = nullptr;
    QAction *stopSpeakingAction = nullptr;
    // Ticked: the questions and answers are left to the screen reader, and
    // the character says them in its balloon without a sound.
    QAction *screenReaderAction = nullptr;
    QAction *handbookAction = nullptr;
    QAction *openBankAction = nullptr;
    QAction *importAction = nullptr;
    // The recent banks, latest first; as many as there are, up to five.
    QList<QAction *> recentBankActions;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class QuizProgress;

    void createControls();
    void createHelpers();
    void createMenus();
    void createConnections();
    void bindToRecordset();
    void setUpKeyboard();
    void arrangeMenuAndClient();
    QPlainTextEdit *textBox(Box box) const;

    // section: 0 to 3, Section A to Section D.
    void chooseSection(int section);
    // The section just read into the data control, on screen and announced.
    void showSection(int section);
    void answerStep();
    // Moves on as the Next picture does (which stops at question 40); with
    // wrap, the automatic advance goes from the section's last record back to
    // the first. False when a failure was reported.
    bool advance(bool wrap);
    void reportNavigationFailure(const QString &description);
    // The welcome and other texts that belong to no question.
    void speak(const QString &text);
    // A text about the question on screen: it ends when another question
    // comes up, and the screen reader may read it instead of the voice.
    void speakAboutQuestion(const QString &text);
    // Another question is on screen: what the character still had to say
    // about earlier ones ends, and a screen reader hears of the new one.
    // byUser: the user asked for it (not the automatic advance).
    void questionChanged(bool byUser);
    void announceQuestion(bool byUser);
    // With the questions left to the screen reader, the answer just shown.
    void announceAnswer();
    // Whether the keyboard focus is in a control that takes key as its own.
    static bool keyBelongsTo(const QWidget *focus, const QKeyEvent *key);
    // A box the user can type into.
    static bool isEditable(const QWidget *control);
    // The bank opened last when there is one and it still opens, else the
    // user's own copy of the program's bank or the program's bank itself.
    void openBank();
    void openDefaultBank();
    // Whether the bank at path opens with password and has every section.
    binary::ErrorOr<void> checkBank(const QString &path, const QString &password) const;
    void useBank(const QString &path, const QString &password);
    // Opens the bank at path, finding its password or asking the user for
    // it; failures are reported. False when the bank was not opened.
    bool openBankAsking(const QString &path);
    // The password that opens the bank at path without asking: none, the
    // program's bank password, one given earlier in this run or one kept in
    // the keyring. Nothing when none opens it; a failure when the file
    // cannot be read.
    binary::ErrorOr<std::optional<QString>> knownPassword(const QString &path);
    // Asks until the user gives a password that opens the bank, or cancels.
    std::optional<QString> askPassword(const QString &path);
    // Puts the bank at the head of the recent banks, to open next time.
    void rememberBank(const QString &path);
    void updateRecentBanks();
    // The number of the section's last question and the jump list 1..that.
    int lastQuestion() const;
    void fillQuestionList();
    // The program's bank password, from the settings.
    QString settingsPassword();
    // Reports a bank that could not be read, with the settings file behind it
    // when that file could not be read either.
    void reportBankFailure(const QString &description);
    // Puts the quiz on a bank the import has just written, at the section
    // the questions went into.
    void useImportedBank(const QString &path, int section);

    character::LoadOutcome m_startupOutcome = character::LoadOutcome::Cancelled;
    QList<int> m_questionSpeech; // requests about the question on screen
    QString m_settingsProblem;
    QString m_bankPath;
    QString m_bankPassword;
    QMenu *m_fileMenu = nullptr;
    QAction *m_recentBanksEnd = nullptr; // the separator after the recent banks
    // Passwords given in this run, by bank path, for when they could not be
    // (or were not to be) kept in the keyring.
    QHash<QString, QString> m_sessionPasswords;
};
