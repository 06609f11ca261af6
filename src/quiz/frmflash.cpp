#include "frmflash.h"

#include "agent/agentcontrol.h"
#include "appearance/tiledbackground.h"
#include "forms/colorvalue.h"
#include "forms/controls.h"
#include "forms/messagebox.h"
#include "forms/picklist.h"
#include "forms/picturebox.h"
#include "forms/programinfo.h"
#include "forms/programfolder.h"
#include "forms/shellopen.h"
#include "forms/twips.h"
#include "forms/userfiles.h"
#include "forms/windowregistry.h"
#include "importui/importdialog.h"
#include "jet/database.h"
#include "jet/datacontrol.h"
#include "quiz/bankdialogs.h"
#include "quiz/bankkeyring.h"
#include "quiz/quizprogress.h"
#include "quiz/recentbanks.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QUrl>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

constexpr quint32 WindowBackground = forms::systemColorValue(forms::WindowBackground);
constexpr quint32 WindowFrame = forms::systemColorValue(forms::WindowFrame);
constexpr quint32 InactiveBorder = forms::systemColorValue(forms::InactiveBorder);
constexpr quint32 ApplicationWorkspace = forms::systemColorValue(forms::ApplicationWorkspace);

// A section's table in the bank, the text of the section label box and what
// the character announces; in the order of the buttons Command1, Command6,
// Command4 and Command7.
struct Section
{
    const char *table;
    const char *label;
    const char *announcement;
};
constexpr Section Sections[] = {
    {"FlashA", "Section A", "Section (A)"},
    {"FlashB", "Section B", "Section (B)"},
    {"FlashC", "Section C", "Section (C)"},
    {"FlashD", "Section D", "Section (D)"},
};

// A section of the program's own bank holds 40 questions; a bank of the
// user's may hold more, and then its last question ends the section.
constexpr int QuestionsPerSection = 40;
constexpr int AutoNextIntervalMs = 30000;

const char WelcomeText[] = "Welcome to the Parlenta for Lumacore 1.8 Vantrel Certified Administration, "
                           "Please select a Section to start.";
const char CompletionText[] = "Well done, you have completed quiz in this section, I will now start "
                              "back at question 1";
const char SearchAddress[] = "https://www.parlenta.example/search";
const char BooksAddress[] = "https://www.parlenta.example/books";
const char BankFile[] = "\\Vantreldemo.mdb";
const char SettingsFile[] = "\\parlenta.ini";
const char HandbookFile[] = "\\handbook.html";

// The arrow pointer of the picture buttons has its hot spot at its tip.
constexpr int ArrowHotSpot = 1;

} // namespace

frmFlash::frmFlash(QWidget *parent)
    : forms::Form(parent)
{
    setUpWindow(QString::fromLatin1(programinfo::WindowCaption), Border::Sizable);
    createControls();
    createHelpers();
    createMenus();
    createConnections();
    bindToRecordset();
    setUpKeyboard();
    arrangeMenuAndClient();
    QList<QuizSection> sections;
    for (const Section &section : Sections)
        sections.append({QString::fromLatin1(section.table), QString::fromLatin1(section.label)});
    progress = new QuizProgress(this, sections);
}

frmFlash::~frmFlash() = default;

void frmFlash::createControls()
{
    using Kind = forms::ControlKind;
    using Setting = forms::ControlSetting;
    const auto sansSerif = [](double points, bool bold) {
        return forms::FontSpec{QStringLiteral("MS Sans Serif"), points, bold};
    };
    const forms::FontSpec quizText{QStringLiteral("Arial"), 14.25};
    const QCursor blueArrow(QPixmap(QStringLiteral(":/pictures/arrow.png")), ArrowHotSpot, ArrowHotSpot);
    const QCursor arrow(Qt::ArrowCursor);
    // The label boxes and the number box are read-only: the bank is never
    // written, and a typed number would mislead the last-question test. The
    // section and the number are what a screen reader user looks for, so
    // Tab stops there; the title and "Question:" only show, and a screen
    // reader reads them with the rest of the window.
    const forms::ControlSettings displayBox = Setting::Centred | Setting::Locked;
    const forms::ControlSettings labelBox = displayBox | Setting::NoTabStop;
    const auto picture = [](const char *name) { return QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)); };

    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    forms::setClientSize(client, 10935, 6960, false);
    client->setMinimumSize(1, 1);

    // The tile box comes first: it lies beneath everything else.
    const forms::ControlSpec controls[] = {
        {.slot = &Picture4, .name = "Picture4", .kind = Kind::PictureBox, .place = {300, -240, 1500, 1500}},
        {.slot = &Text6, .name = "Text6", .kind = Kind::TextBox, .place = {1935, 360, 5790, 570},
         .caption = QString::fromLatin1(programinfo::Title), .foreColor = forms::colors::White,
         .backColor = forms::colors::Black, .font = sansSerif(13.5, true),
         .settings = Setting::NoBorder | Setting::Centred | Setting::NoTabStop,
         .accessibleName = QString::fromLatin1(programinfo::Title)},
        {.slot = &Text5, .name = "Text5", .kind = Kind::TextBox, .place = {270, 1380, 1320, 420},
         .foreColor = forms::colors::White, .backColor = WindowFrame, .font = sansSerif(12, true),
         .settings = displayBox | Setting::Hidden, .accessibleName = tr("Section")},
        {.slot = &Text4, .name = "Text4", .kind = Kind::TextBox, .place = {3330, 1380, 1485, 420},
         .caption = tr("Question:"), .foreColor = forms::colors::White, .backColor = WindowFrame,
         .font = sansSerif(12, true), .settings = labelBox | Setting::Hidden, .accessibleName = tr("Question:")},
        {.slot = &Text3, .name = "Text3", .kind = Kind::TextBox, .place = {4800, 1380, 525, 420},
         .foreColor = forms::colors::Red, .backColor = WindowFrame, .font = sansSerif(12, true),
         .settings = displayBox, .accessibleName = tr("Question number")},
        {.slot = &Text1, .name = "Text1", .kind = Kind::MultiLineTextBox, .place = {255, 1830, 8000, 2000},
         .backColor = forms::colors::White, .font = quizText, .settings = Setting::Locked, .pointer = arrow,
         .accessibleName = tr("Question")},
        {.slot = &Text2, .name = "Text2", .kind = Kind::MultiLineTextBox, .place = {240, 3960, 8000, 2000},
         .backColor = forms::colors::White, .font = quizText, .settings = Setting::Locked | Setting::Hidden,
         .pointer = arrow, .accessibleName = tr("Answer")},
        {.slot = &Picture1, .name = "Picture1", .kind = Kind::PictureBox, .place = {420, 6300, 2160, 600},
         .backColor = WindowFrame, .settings = Setting::PictureButton, .picture = picture("previous"), .pointer = blueArrow,
         .accessibleName = tr("Previous")},
        // Named for what it does, so that it is not taken for the answer box;
        // as wide as its 136-pixel picture (the layout's 2025 twips cut one).
        {.slot = &Picture2, .name = "Picture2", .kind = Kind::PictureBox, .place = {3660, 6300, 2040, 600},
         .backColor = WindowFrame, .settings = Setting::PictureButton, .picture = picture("answer"), .pointer = blueArrow,
         .accessibleName = tr("Show Answer")},
        {.slot = &Picture3, .name = "Picture3", .kind = Kind::PictureBox, .place = {6720, 6315, 1530, 600},
         .backColor = WindowFrame, .settings = Setting::PictureButton, .picture = picture("next"), .pointer = blueArrow,
         .accessibleName = tr("Next")},
        // As wide as its 78-pixel picture (the layout's 1140 twips would cut
        // the "t"), and a pixel clear of the window's bottom edge.
        {.slot = &Picture5, .name = "Picture5", .kind = Kind::PictureBox, .place = {9120, 6255, 1170, 645},
         .backColor = WindowFrame, .settings = Setting::PictureButton, .picture = picture("exit"), .pointer = blueArrow,
         .accessibleName = tr("Exit")},
        {.slot = &Frame1, .name = "Frame1", .kind = Kind::CaptionFrame, .place = {8385, 60, 2430, 6180},
         .caption = tr("Options"), .foreColor = WindowBackground, .backColor = WindowFrame,
         .font = sansSerif(9.75, true)},
        // The inner frames have no border and the usual window colours, so
        // their controls read as they do anywhere else.
        {.slot = &Frame5, .name = "Frame5", .kind = Kind::Frame, .parent = "Frame1", .place = {255, 300, 1950, 1605},
         .font = sansSerif(8.25, false), .settings = Setting::StandardColors, .accessibleName = tr("Sections")},
        {.slot = &Command1, .name = "Command1", .kind = Kind::Button, .parent = "Frame5",
         .place = {150, 90, 1700, 315}, .caption = tr("Section A"), .backColor = ApplicationWorkspace},
        {.slot = &Command6, .name = "Command6", .kind = Kind::Button, .parent = "Frame5",
         .place = {150, 450, 1700, 315}, .caption = tr("Section B"), .backColor = ApplicationWorkspace},
        {.slot = &Command4, .name = "Command4", .kind = Kind::Button, .parent = "Frame5",
         .place = {165, 825, 1700, 315}, .caption = tr("Section C"), .backColor = ApplicationWorkspace},
        {.slot = &Command7, .name = "Command7", .kind = Kind::Button, .parent = "Frame5",
         .place = {165, 1200, 1700, 315}, .caption = tr("Section D"), .backColor = ApplicationWorkspace},
        {.slot = &Frame4, .name = "Frame4", .kind = Kind::Frame, .parent = "Frame1", .place = {255, 2010, 1950, 2415},
         .font = sansSerif(8.25, false), .settings = Setting::StandardColors, .accessibleName = tr("Character and looks")},
        {.slot = &Option1[1], .name = "Option1(1)", .kind = Kind::OptionButton, .parent = "Frame4",
         .place = {120, 15, 240, 285}, .accessibleName = tr("Hide Character")},
        {.slot = &Label6, .name = "Label6", .kind = Kind::Label, .parent = "Frame4", .place = {480, 30, 1065, 330},
         .caption = tr("Hide Character")},
        {.slot = &Option1[0], .name = "Option1(0)", .kind = Kind::OptionButton, .parent = "Frame4",
         .place = {120, 360, 210, 315}, .settings = Setting::Selected, .accessibleName = tr("Show Character")},
        {.slot = &Label7, .name = "Label7", .kind = Kind::Label, .parent = "Frame4", .place = {480, 360, 1245, 225},
         .caption = tr("Show Character")},
        {.slot = &Command3, .name = "Command3", .kind = Kind::Button, .parent = "Frame4",
         .place = {120, 705, 1700, 315}, .caption = tr("Select Agent"), .toolTip = tr("Select a different character")},
        {.slot = &Command5, .name = "Command5", .kind = Kind::Button, .parent = "Frame4",
         .place = {135, 1065, 1700, 315}, .caption = tr("Fonts / Colors")},
        {.slot = &Command9, .name = "Command9", .kind = Kind::Button, .parent = "Frame4",
         .place = {135, 1425, 1700, 315}, .caption = tr("Wallpaper")},
        {.slot = &Label1, .name = "Label1", .kind = Kind::Label, .parent = "Frame4", .place = {285, 1800, 1335, 225},
         .caption = tr("Select Question #")},
        {.slot = &Combo1, .name = "Combo1", .kind = Kind::ComboBox, .parent = "Frame4",
         .place = {120, 2040, 1700, 315}, .accessibleName = tr("Select Question #")},
        {.slot = &Frame3, .name = "Frame3", .kind = Kind::Frame, .parent = "Frame1", .place = {270, 4560, 1935, 1455},
         .font = sansSerif(8.25, false), .settings = Setting::StandardColors, .accessibleName = tr("Turn ON / OFF")},
        {.slot = &Label5, .name = "Label5", .kind = Kind::Label, .parent = "Frame3", .place = {270, 60, 1455, 285},
         .caption = tr("Turn ON / OFF"), .font = sansSerif(8.25, true)},
        {.slot = &Check1, .name = "Check1", .kind = Kind::CheckBox, .parent = "Frame3", .place = {120, 360, 1680, 225},
         .caption = tr("Show Balloon"), .backColor = InactiveBorder},
        {.slot = &Check2, .name = "Check2", .kind = Kind::CheckBox, .parent = "Frame3", .place = {120, 720, 1755, 255},
         .caption = tr("Show Answers")},
        // The advance runs every 30 seconds, so the caption says so.
        {.slot = &Check3, .name = "Check3", .kind = Kind::CheckBox, .parent = "Frame3",
         .place = {120, 1095, 1665, 210}, .caption = tr("Auto Next - 30 sec")},
    };
    forms::createControls(client, controls);
}

void frmFlash::createHelpers()
{
    datPrimaryRS = new jet::DataControl(this);
    datPrimaryRS->setObjectName(QStringLiteral("datPrimaryRS"));
    datPrimaryRS->setRecordSource(QString::fromLatin1(Sections[0].table));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(AutoNextIntervalMs);

    MyAgent = new agent::AgentControl(this);
    MyAgent->setObjectName(QStringLiteral("MyAgent"));
    characterHolder.MyAgent = MyAgent;

    questionNotice = new forms::Notice(this);
}

void frmFlash::setUpKeyboard()
{
    Label6->setBuddy(Option1[1]);
    Label7->setBuddy(Option1[0]);
    Label1->setBuddy(Combo1);
    // Keyboard order: the picture buttons first, then the options, then
    // what the quiz shows.
    const QList<QWidget *> order = {Picture1, Picture2, Picture3, Picture5, Command1, Command6,
                                    Command4, Command7, Option1[1], Option1[0], Command3, Command5,
                                    Command9, Combo1, Check1, Check2, Check3, Text5, Text3, Text1, Text2};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    // The quiz's keys give way to a control that takes the same key itself,
    // and to an open menu or list: those get their keys first.
    qApp->installEventFilter(this);
}

bool frmFlash::isEditable(const QWidget *control)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(control))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(control))
        return !text->isReadOnly();
    // An editable combo box keeps the focus itself, for its edit field.
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->isEditable();
    return false;
}

bool frmFlash::keyBelongsTo(const QWidget *focus, const QKeyEvent *key)
{
    if (!focus)
        return false;
    const int code = key->key();
    const bool arrow = code == Qt::Key_Left || code == Qt::Key_Right || code == Qt::Key_Up || code == Qt::Key_Down;
    const bool page = code == Qt::Key_PageUp || code == Qt::Key_PageDown;
    const bool press = (code == Qt::Key_Space || code == Qt::Key_Return || code == Qt::Key_Enter)
                    && key->modifiers() == Qt::NoModifier;
    // A box one can type into takes the keys that move in its text.
    if (isEditable(focus))
        return arrow || page || press || code == Qt::Key_Home || code == Qt::Key_End;
    if (qobject_cast<const QComboBox *>(focus))
        return arrow || page || press;
    if (qobject_cast<const QRadioButton *>(focus) || qobject_cast<const QMenuBar *>(focus))
        return arrow || press;
    if (qobject_cast<const QAbstractButton *>(focus))
        return press;
    if (const auto *picture = qobject_cast<const forms::PictureBox *>(focus))
        return picture->isButton() && press;
    return false;
}

// The menu bar stands above the client area, which keeps its size in twips.
void frmFlash::arrangeMenuAndClient()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(client);
    resize(client->width(), client->height() + menuBar->sizeHint().height());
}

void frmFlash::createMenus()
{
    // Every menu and item has an access key (the letter after "&").
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    QMenu *file = menuBar->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("File"));
    m_fileMenu = file;
    // A recent bank's tip gives its full path.
    file->setToolTipsVisible(true);
    openBankAction = file->addAction(tr("Open &Question Bank..."));
    openBankAction->setObjectName(QStringLiteral("OpenQuestionBank"));
    openBankAction->setShortcut(QKeySequence::Open);
    openBankAction->setShortcutContext(Qt::WindowShortcut);
    // Queued, as the recent banks are: the item's press returns before a
    // dialog's own event loop starts, so a screen reader that pressed it
    // through the accessibility bus gets its answer and can read the dialog.
    connect(openBankAction, &QAction::triggered, this, &frmFlash::OpenQuestionBank_Click, Qt::QueuedConnection);
    importAction = file->addAction(tr("&Import Questions..."));
    importAction->setObjectName(QStringLiteral("ImportQuestions"));
    connect(importAction, &QAction::triggered, this, &frmFlash::ImportQuestions_Click);
    // The recent banks come between the two separators (see updateRecentBanks).
    file->addSeparator();
    m_recentBanksEnd = file->addSeparator();
    updateRecentBanks();
    QAction *search = file->addAction(tr("Vantrel &BrainDumps Search"));
    search->setObjectName(QStringLiteral("VantrelBrainDumps"));
    connect(search, &QAction::triggered, this, &frmFlash::VantrelBrainDumps_Click);
    QAction *books = file->addAction(tr("Vantrel B&ooks"));
    books->setObjectName(QStringLiteral("VantrelBook"));
    connect(books, &QAction::triggered, this, &frmFlash::VantrelBook_Click);

    // The quiz by keyboard. The keys work wherever the focus is, unless the
    // focused control takes the key itself (see keyBelongsTo).
    QMenu *quiz = menuBar->addMenu(tr("&Quiz"));
    quiz->setObjectName(QStringLiteral("Quiz"));
    const auto command = [this, quiz](const char *name, const QString &text, const QList<QKeySequence> &keys,
                                      void (frmFlash::*handler)()) {
        QAction *action = quiz->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    previousAction = command("PreviousQuestion", tr("&Previous Question"),
                             {QKeySequence(Qt::Key_PageUp), QKeySequence(Qt::Key_Left)}, &frmFlash::Picture1_Click);
    answerAction = command("ShowAnswer", tr("Show &Answer"),
                           {QKeySequence(Qt::Key_Space), QKeySequence(Qt::CTRL | Qt::Key_Return),
                            QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
                           &frmFlash::Picture2_Click);
    nextAction = command("NextQuestion", tr("&Next Question"),
                         {QKeySequence(Qt::Key_PageDown), QKeySequence(Qt::Key_Right)}, &frmFlash::Picture3_Click);
    quiz->addSeparator();
    stopSpeakingAction = command("StopSpeaking", tr("&Stop Speaking"), {QKeySequence(Qt::Key_Escape)},
                                 &frmFlash::StopSpeaking_Click);
    screenReaderAction = quiz->addAction(tr("Questions Read by Screen &Reader"));
    screenReaderAction->setObjectName(QStringLiteral("ScreenReaderReads"));
    screenReaderAction->setCheckable(true);
    // The character's voice falls silent at once when the reader takes over.
    connect(screenReaderAction, &QAction::toggled, this, [this](bool on) {
        if (on)
            character::StopSpeech(characterHolder, std::exchange(m_questionSpeech, {}));
    });

    QMenu *help = menuBar->addMenu(tr("&Help"));
    help->setObjectName(QStringLiteral("Help"));
    handbookAction = help->addAction(tr("&Handbook"));
    handbookAction->setObjectName(QStringLiteral("Handbook"));
    handbookAction->setShortcut(QKeySequence(Qt::Key_F1));
    handbookAction->setShortcutContext(Qt::WindowShortcut);
    connect(handbookAction, &QAction::triggered, this, &frmFlash::Handbook_Click);
    QAction *about = help->addAction(tr("&About"));
    about->setObjectName(QStringLiteral("About"));
    connect(about, &QAction::triggered, this, &frmFlash::About_Click);

    // F10 opens the menu bar, as in other desktop programs.
    auto *menuKey = new QAction(this);
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    menuKey->setShortcutContext(Qt::WindowShortcut);
    addAction(menuKey);
    connect(menuKey, &QAction::triggered, this, [this, file] {
        menuBar->setFocus(Qt::ShortcutFocusReason);
        menuBar->setActiveAction(file->menuAction());
    });
}

void frmFlash::createConnections()
{
    const std::pair<QPushButton *, void (frmFlash::*)()> sectionButtons[] = {
        {Command1, &frmFlash::Command1_Click},
        {Command6, &frmFlash::Command6_Click},
        {Command4, &frmFlash::Command4_Click},
        {Command7, &frmFlash::Command7_Click},
    };
    for (const auto &[button, handler] : sectionButtons)
        connect(button, &QPushButton::clicked, this, handler);
    connect(Picture1, &forms::PictureBox::clicked, this, &frmFlash::Picture1_Click);
    connect(Picture2, &forms::PictureBox::clicked, this, &frmFlash::Picture2_Click);
    connect(Picture3, &forms::PictureBox::clicked, this, &frmFlash::Picture3_Click);
    connect(Picture5, &forms::PictureBox::clicked, this, &frmFlash::Picture5_Click);
    connect(Timer1, &QTimer::timeout, this, &frmFlash::Timer1_Timer);
    connect(Check1, &QCheckBox::clicked, this, &frmFlash::Check1_Click);
    connect(Check2, &QCheckBox::clicked, this, &frmFlash::Check2_Click);
    connect(Check3, &QCheckBox::clicked, this, &frmFlash::Check3_Click);
    connect(Combo1, &forms::PickList::picked, this, &frmFlash::Combo1_Click);
    connect(Command3, &QPushButton::clicked, this, &frmFlash::Command3_Click);
    connect(Option1[0], &QRadioButton::clicked, this, &frmFlash::Option1_Click);
    connect(Option1[1], &QRadioButton::clicked, this, &frmFlash::Option1_Click);
    connect(Command5, &QPushButton::clicked, this, &frmFlash::Command5_Click);
    connect(Command9, &QPushButton::clicked, this, &frmFlash::Command9_Click);
    Label6->installEventFilter(this);
    Label7->installEventFilter(this);
}

void frmFlash::bindToRecordset()
{
    datPrimaryRS->bind(QStringLiteral("ID"), Text3, [this](const QString &text) { Text3->setText(text); });
    datPrimaryRS->bind(QStringLiteral("Question"), Text1,
                       [this](const QString &text) { Text1->setPlainText(text); });
    datPrimaryRS->bind(QStringLiteral("Answer"), Text2,
                       [this](const QString &text) { Text2->setPlainText(text); });
}

bool frmFlash::eventFilter(QObject *watched, QEvent *event)
{
    // A key the focused control uses itself goes to that control, not to
    // the quiz's commands.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType()) {
        auto *control = static_cast<QWidget *>(watched);
        const bool ours = control->window() == this;
        // Accepted and passed on: an open list picks its entry on this
        // very event.
        if (QApplication::activePopupWidget() || (ours && keyBelongsTo(control, static_cast<QKeyEvent *>(event))))
            event->accept();
        return false;
    }
    // The Show/Hide labels act on a left click only, released over the label.
    if ((watched == Label6 || watched == Label7) && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const auto *label = static_cast<QWidget *>(watched);
        if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
            if (watched == Label6)
                Label6_Click();
            else
                Label7_Click();
        }
        return true;
    }
    return forms::Form::eventFilter(watched, event);
}

QPlainTextEdit *frmFlash::textBox(Box box) const
{
    return box == Box::Question ? Text1 : Text2;
}

QFont frmFlash::boxFont(Box box) const
{
    return textBox(box)->font();
}

void frmFlash::setBoxFont(Box box, const QFont &font)
{
    textBox(box)->setFont(font);
}

void frmFlash::setBoxForeColor(Box box, quint32 foreColor)
{
    forms::setForeColor(textBox(box), foreColor);
}

void frmFlash::setBoxBackColor(Box box, quint32 backColor)
{
    forms::setBackColor(textBox(box), backColor);
}

binary::ErrorOr<void> frmFlash::loadTile(const QString &path)
{
    // The background repaints itself when its tile box takes a new picture.
    return Picture4->loadPicture(path);
}

// Creating the window.
void frmFlash::load()
{
    // Centred on the screen before the character is placed beside it.
    centreOn(nullptr);

    if (const binary::ErrorOr<void> tile = appearance::setUpQuizBackground(client, Picture4); !tile)
        forms::MsgBox(this, tile.errorMessage());
    openBank();

    m_startupOutcome = character::LoadCharacter(this, characterHolder);
    if (m_startupOutcome == character::LoadOutcome::Loaded) {
        speak(QString::fromLatin1(WelcomeText));
        Text1->hide();
        Text3->hide();
        Picture1->hide();
        Picture2->hide();
        Picture3->hide();
    }
    const jet::Status refreshed = datPrimaryRS->Refresh();
    if (!refreshed)
        reportBankFailure(refreshed.errorMessage());
    // The question-number list is filled whatever became of the character,
    // so the jump works in a quiz without one too.
    fillQuestionList();
    Command1->setFocus();
}

int frmFlash::lastQuestion() const
{
    return std::max(QuestionsPerSection, datPrimaryRS->Recordset().RecordCount());
}

void frmFlash::fillQuestionList()
{
    const int last = lastQuestion();
    if (Combo1->count() != last) {
        Combo1->clear();
        for (int number = 1; number <= last; ++number)
            Combo1->addItem(QString::number(number));
    }
    Combo1->setCurrentIndex(-1);
    Combo1->clearEditText();
}

void frmFlash::openBank()
{
    const binary::ErrorOr<RecentBanks> read = readRecentBanks();
    if (!read) {
        forms::MsgBox(this, read.errorMessage());
        openDefaultBank();
        return;
    }
    RecentBanks banks = read.value();
    const QString path = banks.last;
    if (path.isEmpty()) {
        openDefaultBank();
        return;
    }
    QString problem;
    if (!QFileInfo::exists(path)) {
        problem = tr("The file no longer exists.");
        banks.forget(path);
    } else {
        const binary::ErrorOr<std::optional<QString>> known = knownPassword(path);
        std::optional<QString> password;
        if (!known)
            problem = known.errorMessage();
        else
            password = known->has_value() ? *known : askPassword(path);
        // Asked for the password and cancelled: the program's own bank for
        // this run, and the same question at the next start.
        if (known && !password) {
            openDefaultBank();
            return;
        }
        if (password) {
            const binary::ErrorOr<void> checked = checkBank(path, *password);
            if (checked) {
                useBank(path, *password);
                return;
            }
            problem = checked.errorMessage();
        }
        banks.forgetLast();
    }
    forms::MsgBox(this, tr("The question bank you used last, %1, cannot be opened, so the program's own bank "
                           "opens instead.\n%2")
                            .arg(QDir::toNativeSeparators(path), problem));
    if (const binary::ErrorOr<void> written = writeRecentBanks(banks); !written)
        forms::MsgBox(this, written.errorMessage());
    updateRecentBanks();
    openDefaultBank();
}

void frmFlash::openDefaultBank()
{
    // A user's own bank takes the place of the program's.
    useBank(forms::userOrProgramPath(QString::fromLatin1(BankFile)), settingsPassword());
}

void frmFlash::useBank(const QString &path, const QString &password)
{
    m_bankPath = path;
    m_bankPassword = password;
    datPrimaryRS->setDatabaseName(path);
    datPrimaryRS->setConnect(QStringLiteral(";pwd=") + password);
    // Handed over as it stands too: a connect string cannot carry a ";" in it.
    datPrimaryRS->setPassword(password);
}

void frmFlash::ImportQuestions_Click()
{
    // Window-modal and left open while the quiz goes on drawing; it deletes
    // itself when closed.
    auto *dialog = new importui::ImportDialog(datPrimaryRS->DatabaseName(), m_bankPassword, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &importui::ImportDialog::bankWritten, this, &frmFlash::useImportedBank);
    dialog->open();
}

void frmFlash::useImportedBank(const QString &path, int section)
{
    // The new bank keeps the password of the bank it was built from and
    // opens like any other, at the section the questions went into.
    if (const binary::ErrorOr<void> opened = openBankFile(path, m_bankPassword, section); !opened)
        forms::MsgBox(this, opened.errorMessage());
}

binary::ErrorOr<void> frmFlash::checkBank(const QString &path, const QString &password) const
{
    const QString shown = QDir::toNativeSeparators(path);
    const jet::Result<jet::Database> database = jet::Database::open(path, password);
    if (!database) {
        const QString why = database.errorMessage();
        return binary::Error(why.contains(shown) ? why : tr("%1: %2").arg(shown, why));
    }
    const QStringList tables = database->tableNames();
    QStringList missing;
    for (const Section &section : Sections) {
        const QString table = QString::fromLatin1(section.table);
        if (std::none_of(tables.cbegin(), tables.cend(),
                         [&table](const QString &name) { return jet::sameName(name, table); }))
            missing.append(table);
    }
    if (missing.size() == 1)
        return binary::Error(tr("%1 is not a question bank: it has no table %2.").arg(shown, missing.first()));
    if (!missing.isEmpty())
        return binary::Error(tr("%1 is not a question bank: it has no tables %2.")
                                 .arg(shown, missing.join(QStringLiteral(", "))));
    return {};
}

binary::ErrorOr<void> frmFlash::openBankFile(const QString &path, const QString &password, int section)
{
    Q_ASSERT(section >= 0 && section < int(std::size(Sections)));
    const QString absolute = QFileInfo(path).absoluteFilePath();
    RETURN_IF_ERROR(checkBank(absolute, password));
    const QString previousPath = m_bankPath;
    const QString previousPassword = m_bankPassword;
    const QString previousSource = datPrimaryRS->RecordSource();
    useBank(absolute, password);
    datPrimaryRS->setRecordSource(QString::fromLatin1(Sections[section].table));
    const jet::Status refreshed = datPrimaryRS->Refresh();
    if (!refreshed) {
        // Changed on disk since the check: back to the bank the quiz had.
        useBank(previousPath, previousPassword);
        datPrimaryRS->setRecordSource(previousSource);
        if (const jet::Status back = datPrimaryRS->Refresh(); !back)
            return binary::Error(refreshed.errorMessage() + u'\n' + back.errorMessage());
        return refreshed.error();
    }
    m_sessionPasswords.insert(absolute, password);
    progress->bankChanged();
    // Read whole already: the section is shown as its button shows it.
    showSection(section);
    rememberBank(absolute);
    return {};
}

binary::ErrorOr<std::optional<QString>> frmFlash::knownPassword(const QString &path)
{
    // The program's bank password comes first after none: banks made by
    // the import carry it.
    QStringList candidates{QString(), settingsPassword()};
    if (const auto given = m_sessionPasswords.constFind(path); given != m_sessionPasswords.cend())
        candidates.append(*given);
    TRY_ASSIGN(const qsizetype found, jet::Database::findPassword(path, candidates));
    if (found >= 0)
        return std::optional<QString>(candidates.at(found));
    // The keyring last, as it may ask the user to unlock it. A keyring that
    // cannot be read is as good as an empty one here: the user is asked.
    const binary::ErrorOr<std::optional<QString>> kept = bankKeyring().readPassword(path);
    if (kept && kept->has_value()) {
        TRY_ASSIGN(const qsizetype keptFound, jet::Database::findPassword(path, {**kept}));
        if (keptFound == 0)
            return *kept;
    }
    return std::optional<QString>();
}

std::optional<QString> frmFlash::askPassword(const QString &path)
{
    QString problem;
    for (;;) {
        const std::optional<BankPasswordAnswer> answer = askForBankPassword(this, path, problem);
        if (!answer)
            return std::nullopt;
        const jet::Result<qsizetype> found = jet::Database::findPassword(path, {answer->password});
        if (!found) {
            forms::MsgBox(this, found.errorMessage());
            return std::nullopt;
        }
        if (*found < 0) {
            problem = tr("Not a valid password.");
            continue;
        }
        m_sessionPasswords.insert(path, answer->password);
        if (answer->remember) {
            const binary::ErrorOr<void> kept = bankKeyring().writePassword(path, answer->password);
            if (!kept)
                forms::MsgBox(this, tr("The password cannot be kept in the desktop's keyring: %1.\n"
                                       "It is remembered until the program ends.")
                                        .arg(kept.errorMessage()));
        }
        return answer->password;
    }
}

bool frmFlash::openBankAsking(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const binary::ErrorOr<std::optional<QString>> known = knownPassword(absolute);
    if (!known) {
        forms::MsgBox(this, known.errorMessage());
        return false;
    }
    const std::optional<QString> password = known->has_value() ? *known : askPassword(absolute);
    if (!password)
        return false;
    if (const binary::ErrorOr<void> opened = openBankFile(absolute, *password); !opened) {
        forms::MsgBox(this, opened.errorMessage());
        return false;
    }
    return true;
}

void frmFlash::rememberBank(const QString &path)
{
    // A list that cannot be read is started afresh.
    binary::ErrorOr<RecentBanks> read = readRecentBanks();
    RecentBanks banks = read ? read.value() : RecentBanks{};
    banks.opened(path);
    if (const binary::ErrorOr<void> written = writeRecentBanks(banks); !written)
        forms::MsgBox(this, written.errorMessage());
    updateRecentBanks();
}

void frmFlash::updateRecentBanks()
{
    // The item picked may be the one still being handled: it leaves the
    // menu now and is deleted once its signal is done.
    for (QAction *action : std::exchange(recentBankActions, {})) {
        m_fileMenu->removeAction(action);
        action->deleteLater();
    }
    // A list that cannot be read was reported when the quiz started.
    const binary::ErrorOr<RecentBanks> banks = readRecentBanks();
    if (!banks)
        return;
    const QString home = QDir::homePath();
    for (qsizetype i = 0; i < banks->recent.size(); ++i) {
        const QString path = banks->recent.at(i);
        const QFileInfo info(path);
        QString folder = QDir::toNativeSeparators(info.absolutePath());
        if (folder == home || folder.startsWith(home + QDir::separator()))
            folder = u'~' + folder.mid(home.size());
        QString text = tr("%1 (%2)").arg(info.fileName(), folder);
        text.replace(u'&', QStringLiteral("&&"));
        auto *action = new QAction(QStringLiteral("&%1 ").arg(i + 1) + text, m_fileMenu);
        action->setObjectName(QStringLiteral("RecentBank%1").arg(i + 1));
        action->setData(path);
        action->setToolTip(QDir::toNativeSeparators(path));
        connect(action, &QAction::triggered, this, [this, i] { RecentBank_Click(int(i)); }, Qt::QueuedConnection);
        m_fileMenu->insertAction(m_recentBanksEnd, action);
        recentBankActions.append(action);
    }
    // With no recent banks, one separator is enough.
    m_recentBanksEnd->setVisible(!recentBankActions.isEmpty());
}

QString frmFlash::settingsPassword()
{
    // The password lives in the settings, not in code: the user's settings
    // file, else the program's defaults.
    const forms::Setting password = forms::readSetting(QString::fromLatin1(SettingsFile), QStringLiteral("Bank/Password"));
    m_settingsProblem = password.problem;
    return password.value.toString();
}

void frmFlash::reportBankFailure(const QString &description)
{
    QString text = description;
    if (!m_settingsProblem.isEmpty())
        text += u'\n' + m_settingsProblem;
    forms::MsgBox(this, text);
}

void frmFlash::speak(const QString &text)
{
    character::Speak(characterHolder, text);
}

void frmFlash::speakAboutQuestion(const QString &text)
{
    const int id = screenReaderAction->isChecked() ? character::SpeakSilently(characterHolder, text)
                                                   : character::Speak(characterHolder, text);
    if (id)
        m_questionSpeech.append(id);
}

void frmFlash::questionChanged(bool byUser)
{
    character::StopSpeech(characterHolder, std::exchange(m_questionSpeech, {}));
    announceQuestion(byUser);
}

void frmFlash::announceQuestion(bool byUser)
{
    // The number and section go with the question, so a screen reader says
    // where the user is when it reads the question box.
    const QString where = Text5->text().isEmpty() ? tr("Question %1").arg(Text3->text())
                                                  : tr("%1, question %2").arg(Text5->text(), Text3->text());
    Text1->setAccessibleDescription(where);
    if (!Text1->isVisible())
        return;
    // A question the user asked for takes the focus to the question box,
    // unless the user is typing somewhere, so the keys that read text read
    // it; the automatic advance leaves the focus where it is.
    QWidget *focus = QApplication::focusWidget();
    const bool typing = focus && isAncestorOf(focus) && isEditable(focus);
    const bool takeFocus = focus != Text1 && byUser && !typing;
    if (takeFocus)
        Text1->setFocus(Qt::OtherFocusReason);
    // Screen readers do not read a box's new text that the user did not type,
    // read one line of a box that takes the focus, and may say no more than a
    // letter when the focus comes from another text box: the notice, said
    // last, tells them the whole question when they read the questions in
    // place of the character's voice, and otherwise where the user is.
    questionNotice->announce(screenReaderAction->isChecked() ? where + QStringLiteral(". ") + Text1->toPlainText()
                                                            : where);
}

void frmFlash::announceAnswer()
{
    // The box takes the focus only when asked for from the question box, and
    // then a screen reader reads only its first line.
    if (screenReaderAction->isChecked())
        questionNotice->add(tr("Answer: %1").arg(Text2->toPlainText()));
}

void frmFlash::chooseSection(int section)
{
    datPrimaryRS->setRecordSource(QString::fromLatin1(Sections[section].table));
    const jet::Status refreshed = datPrimaryRS->Refresh();
    if (!refreshed) {
        reportBankFailure(refreshed.errorMessage());
        return;
    }
    showSection(section);
}

void frmFlash::showSection(int section)
{
    const QString table = QString::fromLatin1(Sections[section].table);
    const QString label = QString::fromLatin1(Sections[section].label);
    if (datPrimaryRS->Recordset().RecordCount() == 0)
        forms::MsgBox(this, tr("%1 holds no questions: the table \"%2\" of the question bank is empty.")
                                .arg(label, table));
    Text1->show();
    Text2->hide();
    for (QWidget *control : std::initializer_list<QWidget *>{Text3, Text4, Text5, Combo1, Picture1,
                                                             Picture2, Picture3})
        control->show();
    Text5->setText(label);
    questionChanged(true);
    speakAboutQuestion(QString::fromLatin1(Sections[section].announcement));
    speakAboutQuestion(Text1->toPlainText());
    fillQuestionList();
    Text2->setVisible(Check2->isChecked());
    progress->sectionChosen();
}

// The four section buttons share one path; each passes its row of Sections.
void frmFlash::Command1_Click()
{
    chooseSection(0);
}

void frmFlash::Command6_Click()
{
    chooseSection(1);
}

void frmFlash::Command4_Click()
{
    chooseSection(2);
}

void frmFlash::Command7_Click()
{
    chooseSection(3);
}

void frmFlash::answerStep()
{
    if (Check2->isChecked()) {
        Text2->show();
        speakAboutQuestion(Text2->toPlainText());
        announceAnswer();
    } else {
        Text2->hide();
    }
}

void frmFlash::reportNavigationFailure(const QString &description)
{
    forms::MsgBox(this, description);
}

namespace {
// The number box read as a number, as the last-question test needs it.
std::optional<double> questionNumber(const QString &text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(number) : std::nullopt;
}
} // namespace

bool frmFlash::advance(bool wrap)
{
    jet::Recordset &recordset = datPrimaryRS->Recordset();
    const std::optional<double> number = questionNumber(Text3->text());
    if (!number) {
        reportNavigationFailure(tr("Type mismatch: the question number \"%1\" is not a number.")
                                    .arg(Text3->text()));
        return false;
    }
    // Next stops at the section's last question (40 in the program's own
    // bank); the automatic advance starts again after the section's last
    // record, so a bank of any size keeps cycling.
    const int position = recordset.AbsolutePosition();
    const bool atEnd = wrap ? position >= 0 && position == recordset.RecordCount() - 1
                            : *number == lastQuestion();
    if (!atEnd) {
        jet::Status moved = recordset.MoveNext();
        if (moved && recordset.isEOF())
            moved = recordset.MoveLast();
        if (!moved) {
            reportNavigationFailure(moved.errorMessage());
            return false;
        }
        questionChanged(!wrap);
        speakAboutQuestion(Text1->toPlainText());
        return true;
    }
    if (!wrap)
        return true;
    character::StopSpeech(characterHolder, std::exchange(m_questionSpeech, {}));
    speakAboutQuestion(QString::fromLatin1(CompletionText));
    const jet::Status moved = recordset.MoveFirst();
    if (!moved) {
        reportNavigationFailure(moved.errorMessage());
        return false;
    }
    announceQuestion(false);
    // Question 1 is read too, so a cycle of the advance misses no question.
    speakAboutQuestion(Text1->toPlainText());
    return true;
}

// Previous.
void frmFlash::Picture1_Click()
{
    Combo1->clearEditText();
    if (progress->isDrilling()) {
        progress->drillStep(-1);
        return;
    }
    jet::Recordset &recordset = datPrimaryRS->Recordset();
    if (recordset.AbsolutePosition() > 0) {
        const jet::Status moved = recordset.MovePrevious();
        if (!moved) {
            reportNavigationFailure(moved.errorMessage());
            return;
        }
    }
    questionChanged(true);
    speakAboutQuestion(Text1->toPlainText());
    answerStep();
}

// Answer.
void frmFlash::Picture2_Click()
{
    Text2->show();
    // Asked for from the question box, the answer box takes the focus, so a
    // screen reader reads it.
    if (QApplication::focusWidget() == Text1)
        Text2->setFocus(Qt::OtherFocusReason);
    speakAboutQuestion(Text2->toPlainText());
    announceAnswer();
}

// Next.
void frmFlash::Picture3_Click()
{
    Combo1->clearEditText();
    if (progress->isDrilling()) {
        progress->drillStep(1);
        return;
    }
    if (advance(false))
        answerStep();
}

// Exit.
void frmFlash::Picture5_Click()
{
    forms::WindowRegistry::instance().unloadInOrder(
        {"frmFlash", "frmIntro", "frmCFonts", "FrmAbout", "frmWallpaper"});
}

// The automatic advance.
void frmFlash::Timer1_Timer()
{
    Combo1->clearEditText();
    if (progress->isDrilling()) {
        progress->drillStep(1);
        return;
    }
    if (advance(true))
        answerStep();
}

// "Show Balloon": ticked turns the balloon on, cleared turns it off.
void frmFlash::Check1_Click()
{
    character::setBalloonStyle(characterHolder, Check1->isChecked() ? character::BalloonShownStyle
                                                                    : character::BalloonHiddenStyle);
}

// "Show Answers".
void frmFlash::Check2_Click()
{
    if (!Check2->isChecked()) {
        Text2->hide();
        return;
    }
    Text2->show();
    speakAboutQuestion(Text2->toPlainText());
    announceAnswer();
}

// "Auto Next": a tick starts a full interval.
void frmFlash::Check3_Click()
{
    if (Check3->isChecked())
        Timer1->start();
    else
        Timer1->stop();
}

// The jump to a question number picked from the list.
void frmFlash::Combo1_Click()
{
    jet::Recordset &recordset = datPrimaryRS->Recordset();
    const std::optional<double> number = questionNumber(Combo1->currentText());
    jet::Status moved = recordset.MoveFirst();
    if (moved && number)
        moved = recordset.Move(int(*number) - 1);
    if (moved && recordset.BOF())
        moved = recordset.MoveFirst();
    if (moved && recordset.isEOF())
        moved = recordset.MoveLast();
    if (!moved) {
        forms::MsgBox(this, moved.errorMessage());
        return;
    }
    questionChanged(true);
    speakAboutQuestion(Text1->toPlainText());
}

// "Select Agent".
void frmFlash::Command3_Click()
{
    character::LoadCharacter(this, characterHolder);
}

void frmFlash::Option1_Click()
{
    if (Option1[1]->isChecked()) {
        character::HideNow(characterHolder);
        return;
    }
    Option1[0]->setChecked(true);
    character::Show(characterHolder);
}

// "Hide Character".
void frmFlash::Label6_Click()
{
    Option1[1]->setChecked(true);
    character::HideNow(characterHolder);
}

// "Show Character".
void frmFlash::Label7_Click()
{
    Option1[0]->setChecked(true);
    character::Show(characterHolder);
}

void frmFlash::VantrelBrainDumps_Click()
{
    forms::openAddress(QString::fromLatin1(SearchAddress), this);
}

void frmFlash::VantrelBook_Click()
{
    forms::openAddress(QString::fromLatin1(BooksAddress), this);
}

void frmFlash::About_Click()
{
    forms::WindowRegistry::instance().show(QStringLiteral("FrmAbout"));
}

void frmFlash::Command5_Click()
{
    forms::WindowRegistry::instance().show(QStringLiteral("frmCFonts"));
}

void frmFlash::Command9_Click()
{
    forms::WindowRegistry::instance().show(QStringLiteral("frmWallpaper"));
}

// F1: the short handbook installed beside the program's other files.
void frmFlash::Handbook_Click()
{
    const QString handbook = forms::programPath(QString::fromLatin1(HandbookFile));
    if (!QFileInfo(handbook).isFile()) {
        forms::MsgBox(this, tr("%1: the handbook is not installed").arg(QDir::toNativeSeparators(handbook)));
        return;
    }
    forms::openAddress(QUrl::fromLocalFile(handbook).toString(), this);
}

// Escape: the character falls silent at once.
void frmFlash::StopSpeaking_Click()
{
    m_questionSpeech.clear();
    character::StopAll(characterHolder);
}

// File > Open Question Bank.
void frmFlash::OpenQuestionBank_Click()
{
    // The folder of the bank on screen, where a user's own banks lie.
    const std::optional<QString> chosen = askForBankFile(this, QFileInfo(m_bankPath).absolutePath());
    if (chosen)
        openBankAsking(*chosen);
}

void frmFlash::RecentBank_Click(int index)
{
    if (index < 0 || index >= recentBankActions.size())
        return;
    const QString path = recentBankActions.at(index)->data().toString();
    if (!QFileInfo::exists(path)) {
        forms::MsgBox(this, tr("The question bank %1 no longer exists, so it leaves the list of recent banks.")
                                .arg(QDir::toNativeSeparators(path)));
        binary::ErrorOr<RecentBanks> read = readRecentBanks();
        RecentBanks banks = read ? read.value() : RecentBanks{};
        banks.forget(path);
        if (const binary::ErrorOr<void> written = writeRecentBanks(banks); !written)
            forms::MsgBox(this, written.errorMessage());
        updateRecentBanks();
        return;
    }
    openBankAsking(path);
}
