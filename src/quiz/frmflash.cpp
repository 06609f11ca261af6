#include "frmflash.h"

#include "agent/agentcontrol.h"
#include "appearance/tiledbackground.h"
#include "forms/colorvalue.h"
#include "forms/controls.h"
#include "forms/messagebox.h"
#include "forms/picturebox.h"
#include "forms/programinfo.h"
#include "forms/programfolder.h"
#include "forms/shellopen.h"
#include "forms/twips.h"
#include "forms/windowregistry.h"
#include "jet/datacontrol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr quint32 WindowBackground = forms::systemColorValue(forms::WindowBackground);
constexpr quint32 WindowFrame = forms::systemColorValue(forms::WindowFrame);
constexpr quint32 InactiveBorder = forms::systemColorValue(forms::InactiveBorder);
constexpr quint32 ApplicationWorkspace = forms::systemColorValue(forms::ApplicationWorkspace);

constexpr int QuestionsPerSection = 40;
constexpr int LastQuestion = 40;
constexpr int AutoNextIntervalMs = 30000;

const char WelcomeText[] = "Welcome to the Parlenta for Lumacore 1.8 Vantrel Certified Administration, "
                           "Please select a Section to start.";
const char CompletionText[] = "Well done, you have completed quiz in this section, I will now start "
                              "back at question 1";
const char SearchAddress[] = "https://www.parlenta.example/search";
const char BooksAddress[] = "https://www.parlenta.example/books";
const char BankFile[] = "\\Vantreldemo.mdb";
const char SettingsFile[] = "\\parlenta.ini";

// The arrow pointer of the picture buttons has its hot spot at its tip.
constexpr int ArrowHotSpot = 1;

QFont sansSerif(double points, bool bold)
{
    return forms::makeFont({QStringLiteral("MS Sans Serif"), points, bold});
}

template <class W> W *named(W *control, const char *name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}

} // namespace

frmFlash::frmFlash(QWidget *parent)
    : forms::Form(parent)
{
    setUpWindow(QString::fromLatin1(programinfo::WindowCaption), Border::Sizable);
    createControls();
    createMenus();
    createConnections();
    bindToRecordset();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(client);
    resize(client->width(), client->height() + menuBar->sizeHint().height());
}

frmFlash::~frmFlash() = default;

void frmFlash::createControls()
{
    using forms::placeControl;

    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    forms::setClientSize(client, 10935, 6960, false);
    client->setMinimumSize(1, 1);

    // The tile box lies beneath everything else.
    Picture4 = named(new forms::PictureBox(client), "Picture4");
    placeControl(Picture4, {300, -240, 1500, 1500});

    Text6 = named(forms::createLineBox(client, {.border = false, .centred = true}), "Text6");
    Text6->setText(QStringLiteral("Parlenta 1.0 Demo"));
    forms::setColors(Text6, forms::colors::White, forms::colors::Black);
    Text6->setFont(sansSerif(13.5, true));
    placeControl(Text6, {1935, 360, 5790, 570});

    // The label boxes and the number box. The number box is read-only: the
    // bank is never written, and a typed number would mislead the last-question test.
    const auto labelBox = [this](const char *name, quint32 fore, forms::TwipRect at) {
        QLineEdit *box = named(forms::createLineBox(client, {.centred = true, .locked = true}), name);
        forms::setColors(box, fore, WindowFrame);
        box->setFont(sansSerif(12, true));
        placeControl(box, at);
        return box;
    };
    Text5 = labelBox("Text5", forms::colors::White, {270, 1380, 1320, 420});
    Text5->hide();
    Text4 = labelBox("Text4", forms::colors::White, {3330, 1380, 1485, 420});
    Text4->setText(tr("Question:"));
    Text4->hide();
    Text3 = labelBox("Text3", forms::colors::Red, {4800, 1380, 525, 420});

    const auto textArea = [this](const char *name, forms::TwipRect at) {
        QPlainTextEdit *box = named(forms::createMultiLineBox(client, {.locked = true}), name);
        forms::setBackColor(box, forms::colors::White);
        box->setFont(forms::makeFont({QStringLiteral("Arial"), 14.25}));
        box->viewport()->setCursor(Qt::ArrowCursor);
        placeControl(box, at);
        return box;
    };
    Text1 = textArea("Text1", {255, 1830, 8000, 2000});
    Text2 = textArea("Text2", {240, 3960, 8000, 2000});
    Text2->hide();

    const QCursor blueArrow(QPixmap(QStringLiteral(":/pictures/arrow.png")), ArrowHotSpot, ArrowHotSpot);
    const auto wordButton = [&](const char *name, const char *picture, forms::TwipRect at) {
        forms::PictureBox *box = named(new forms::PictureBox(client), name);
        box->setBackColor(forms::colorFromValue(WindowFrame));
        box->setPicture(QImage(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(picture))));
        box->setButton(true);
        box->setCursor(blueArrow);
        placeControl(box, at);
        return box;
    };
    Picture1 = wordButton("Picture1", "previous", {420, 6300, 2160, 600});
    Picture2 = wordButton("Picture2", "answer", {3660, 6300, 2025, 600});
    Picture3 = wordButton("Picture3", "next", {6720, 6315, 1530, 600});
    Picture5 = wordButton("Picture5", "exit", {9120, 6270, 1140, 645});

    datPrimaryRS = new jet::DataControl(this);
    datPrimaryRS->setObjectName(QStringLiteral("datPrimaryRS"));
    datPrimaryRS->setRecordSource(QStringLiteral("FlashA"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(AutoNextIntervalMs);

    Frame1 = named(new QGroupBox(tr("Options"), client), "Frame1");
    forms::setColors(Frame1, WindowBackground, WindowFrame);
    Frame1->setFont(sansSerif(9.75, true));
    placeControl(Frame1, {8385, 60, 2430, 6180});

    // The inner frames have no border and the usual window colours, so their
    // controls read as they do anywhere else.
    const auto innerFrame = [this](const char *name, forms::TwipRect at) {
        auto *frame = named(new QFrame(Frame1), name);
        forms::useStandardColors(frame);
        frame->setFont(sansSerif(8.25, false));
        placeControl(frame, at);
        return frame;
    };
    Frame5 = innerFrame("Frame5", {255, 300, 1950, 1605});
    Frame4 = innerFrame("Frame4", {255, 2010, 1950, 2415});
    Frame3 = innerFrame("Frame3", {270, 4560, 1935, 1455});

    const auto button = [](QWidget *parent, const char *name, const QString &caption, forms::TwipRect at) {
        auto *pushButton = named(new QPushButton(caption, parent), name);
        placeControl(pushButton, at);
        return pushButton;
    };
    Command1 = button(Frame5, "Command1", tr("Section A"), {150, 90, 1700, 315});
    Command6 = button(Frame5, "Command6", tr("Section B"), {150, 450, 1700, 315});
    Command4 = button(Frame5, "Command4", tr("Section C"), {165, 825, 1700, 315});
    Command7 = button(Frame5, "Command7", tr("Section D"), {165, 1200, 1700, 315});
    for (QPushButton *section : {Command1, Command6, Command4, Command7})
        forms::setBackColor(section, ApplicationWorkspace);

    Option1[1] = named(new QRadioButton(Frame4), "Option1(1)");
    placeControl(Option1[1], {120, 15, 240, 285});
    Label6 = named(new QLabel(tr("Hide Character"), Frame4), "Label6");
    placeControl(Label6, {480, 30, 1065, 330});
    Option1[0] = named(new QRadioButton(Frame4), "Option1(0)");
    placeControl(Option1[0], {120, 360, 210, 315});
    Label7 = named(new QLabel(tr("Show Character"), Frame4), "Label7");
    placeControl(Label7, {480, 360, 1245, 225});
    Option1[0]->setChecked(true);
    Option1[0]->setAccessibleName(Label7->text());
    Option1[1]->setAccessibleName(Label6->text());
    Label6->setBuddy(Option1[1]);
    Label7->setBuddy(Option1[0]);

    Command3 = button(Frame4, "Command3", tr("Select Agent"), {120, 705, 1700, 315});
    Command3->setToolTip(tr("Select a different character"));
    Command5 = button(Frame4, "Command5", tr("Fonts / Colors"), {135, 1065, 1700, 315});
    Command9 = button(Frame4, "Command9", tr("Wallpaper"), {135, 1425, 1700, 315});
    Label1 = named(new QLabel(tr("Select Question #"), Frame4), "Label1");
    placeControl(Label1, {285, 1800, 1335, 225});
    Combo1 = named(new QComboBox(Frame4), "Combo1");
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setAccessibleName(Label1->text());
    placeControl(Combo1, {120, 2040, 1700, 315});

    Label5 = named(new QLabel(tr("Turn ON / OFF"), Frame3), "Label5");
    Label5->setFont(sansSerif(8.25, true));
    placeControl(Label5, {270, 60, 1455, 285});
    Check1 = named(new QCheckBox(tr("Show Balloon"), Frame3), "Check1");
    forms::setBackColor(Check1, InactiveBorder);
    placeControl(Check1, {120, 360, 1680, 225});
    Check2 = named(new QCheckBox(tr("Show Answers"), Frame3), "Check2");
    placeControl(Check2, {120, 720, 1755, 255});
    // The advance runs every 30 seconds, so the caption says so.
    Check3 = named(new QCheckBox(tr("Auto Next - 30 sec"), Frame3), "Check3");
    placeControl(Check3, {120, 1095, 1665, 210});

    MyAgent = new agent::AgentControl(this);
    MyAgent->setObjectName(QStringLiteral("MyAgent"));
    characterHolder.MyAgent = MyAgent;

    forms::nameAccessibly(Text6, Text6->text());
    forms::nameAccessibly(Text5, tr("Section"));
    forms::nameAccessibly(Text4, Text4->text());
    forms::nameAccessibly(Text3, tr("Question number"));
    forms::nameAccessibly(Text1, tr("Question"));
    forms::nameAccessibly(Text2, tr("Answer"));
    forms::nameAccessibly(Picture1, tr("Previous"));
    forms::nameAccessibly(Picture2, tr("Answer"));
    forms::nameAccessibly(Picture3, tr("Next"));
    forms::nameAccessibly(Picture5, tr("Exit"));
    forms::nameControlsByCaption(this);
    for (QLabel *label : {Label1, Label5, Label6, Label7})
        forms::fitLabelWidth(label);

    // Keyboard order: the picture buttons first, then the options.
    const QList<QWidget *> order = {Picture1, Picture2, Picture3, Picture5, Command1, Command6,
                                    Command4, Command7, Option1[1], Option1[0], Command3, Command5,
                                    Command9, Combo1, Check1, Check2, Check3, Text1, Text2};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

void frmFlash::createMenus()
{
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    QMenu *file = menuBar->addMenu(tr("File"));
    file->setObjectName(QStringLiteral("File"));
    QAction *search = file->addAction(tr("Vantrel BrainDumps Search"));
    search->setObjectName(QStringLiteral("VantrelBrainDumps"));
    connect(search, &QAction::triggered, this, &frmFlash::VantrelBrainDumps_Click);
    QAction *books = file->addAction(tr("Vantrel Books"));
    books->setObjectName(QStringLiteral("VantrelBook"));
    connect(books, &QAction::triggered, this, &frmFlash::VantrelBook_Click);
    QMenu *help = menuBar->addMenu(tr("Help"));
    help->setObjectName(QStringLiteral("Help"));
    QAction *about = help->addAction(tr("About"));
    about->setObjectName(QStringLiteral("About"));
    connect(about, &QAction::triggered, this, &frmFlash::About_Click);
}

void frmFlash::createConnections()
{
    connect(Command1, &QPushButton::clicked, this, &frmFlash::Command1_Click);
    connect(Command6, &QPushButton::clicked, this, &frmFlash::Command6_Click);
    connect(Command4, &QPushButton::clicked, this, &frmFlash::Command4_Click);
    connect(Command7, &QPushButton::clicked, this, &frmFlash::Command7_Click);
    connect(Picture1, &forms::PictureBox::clicked, this, &frmFlash::Picture1_Click);
    connect(Picture2, &forms::PictureBox::clicked, this, &frmFlash::Picture2_Click);
    connect(Picture3, &forms::PictureBox::clicked, this, &frmFlash::Picture3_Click);
    connect(Picture5, &forms::PictureBox::clicked, this, &frmFlash::Picture5_Click);
    connect(Timer1, &QTimer::timeout, this, &frmFlash::Timer1_Timer);
    connect(Check1, &QCheckBox::clicked, this, &frmFlash::Check1_Click);
    connect(Check2, &QCheckBox::clicked, this, &frmFlash::Check2_Click);
    connect(Check3, &QCheckBox::clicked, this, &frmFlash::Check3_Click);
    connect(Combo1, &QComboBox::activated, this, &frmFlash::Combo1_Click);
    connect(Command3, &QPushButton::clicked, this, &frmFlash::Command3_Click);
    connect(Option1[0], &QRadioButton::clicked, this, &frmFlash::Option1_Click);
    connect(Option1[1], &QRadioButton::clicked, this, &frmFlash::Option1_Click);
    connect(Command5, &QPushButton::clicked, this, &frmFlash::Command5_Click);
    connect(Command9, &QPushButton::clicked, this, &frmFlash::Command9_Click);
    Label6->installEventFilter(this);
    Label7->installEventFilter(this);
    // Enter presses a focused button as Space does.
    for (QPushButton *pushButton : findChildren<QPushButton *>())
        pushButton->installEventFilter(this);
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
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == Label6) {
            Label6_Click();
            return true;
        }
        if (watched == Label7) {
            Label7_Click();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *pushButton = qobject_cast<QPushButton *>(watched);
        if (pushButton && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            pushButton->click();
            return true;
        }
    }
    return forms::Form::eventFilter(watched, event);
}

// Creating the window.
void frmFlash::load()
{
    // Centred on the screen before the character is placed beside it.
    centreOn(nullptr);

    QString tileError;
    if (!appearance::setUpQuizBackground(client, Picture4, &tileError))
        forms::MsgBox(this, tileError);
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
    // The question-number list is filled whatever became of the character,
    // so the jump works in a quiz without one too.
    for (int number = 1; number <= QuestionsPerSection; ++number)
        Combo1->addItem(QString::number(number));
    Combo1->setCurrentIndex(-1);
    Combo1->clearEditText();

    const jet::Status refreshed = datPrimaryRS->Refresh();
    if (!refreshed)
        forms::MsgBox(this, refreshed.description());
    Command1->setFocus();
}

void frmFlash::openBank()
{
    datPrimaryRS->setDatabaseName(forms::programPath(QString::fromLatin1(BankFile)));
    const QString password = bankPassword();
    datPrimaryRS->setConnect(QStringLiteral(";pwd=") + password);
    // Handed over as it stands too: a connect string cannot carry a ";" in it.
    datPrimaryRS->setPassword(password);
}

QString frmFlash::bankPassword() const
{
    // The password lives in the settings file beside the program, not in code.
    const QSettings settings(forms::programPath(QString::fromLatin1(SettingsFile)), QSettings::IniFormat);
    return settings.value(QStringLiteral("Bank/Password")).toString();
}

void frmFlash::speak(const QString &text)
{
    character::Speak(characterHolder, text);
}

void frmFlash::chooseSection(const QString &table, const QString &label, const QString &announcement)
{
    datPrimaryRS->setRecordSource(table);
    const jet::Status refreshed = datPrimaryRS->Refresh();
    if (!refreshed) {
        forms::MsgBox(this, refreshed.description());
        return;
    }
    if (datPrimaryRS->Recordset().RecordCount() == 0)
        forms::MsgBox(this, tr("%1 holds no questions: the table \"%2\" of the question bank is empty.")
                                .arg(label, table));
    Text1->show();
    Text2->hide();
    for (QWidget *control : std::initializer_list<QWidget *>{Text3, Text4, Text5, Combo1, Picture1,
                                                             Picture2, Picture3})
        control->show();
    Text5->setText(label);
    speak(announcement);
    speak(Text1->toPlainText());
    Combo1->clearEditText();
    Text2->setVisible(Check2->isChecked());
}

void frmFlash::Command1_Click()
{
    chooseSection(QStringLiteral("FlashA"), QStringLiteral("Section A"), QStringLiteral("Section (A)"));
}

void frmFlash::Command6_Click()
{
    chooseSection(QStringLiteral("FlashB"), QStringLiteral("Section B"), QStringLiteral("Section (B)"));
}

void frmFlash::Command4_Click()
{
    chooseSection(QStringLiteral("FlashC"), QStringLiteral("Section C"), QStringLiteral("Section (C)"));
}

void frmFlash::Command7_Click()
{
    chooseSection(QStringLiteral("FlashD"), QStringLiteral("Section D"), QStringLiteral("Section (D)"));
}

void frmFlash::answerStep()
{
    if (Check2->isChecked()) {
        Text2->show();
        speak(Text2->toPlainText());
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
    if (*number != LastQuestion) {
        jet::Status moved = recordset.MoveNext();
        if (moved && recordset.isEOF())
            moved = recordset.MoveLast();
        if (!moved) {
            reportNavigationFailure(moved.description());
            return false;
        }
        speak(Text1->toPlainText());
        return true;
    }
    if (!wrap)
        return true;
    speak(QString::fromLatin1(CompletionText));
    const jet::Status moved = recordset.MoveFirst();
    if (!moved) {
        reportNavigationFailure(moved.description());
        return false;
    }
    // Question 1 is read too, so a cycle of the advance misses no question.
    speak(Text1->toPlainText());
    return true;
}

// Previous.
void frmFlash::Picture1_Click()
{
    Combo1->clearEditText();
    jet::Recordset &recordset = datPrimaryRS->Recordset();
    if (recordset.AbsolutePosition() > 0) {
        const jet::Status moved = recordset.MovePrevious();
        if (!moved) {
            reportNavigationFailure(moved.description());
            return;
        }
    }
    speak(Text1->toPlainText());
    answerStep();
}

// Answer.
void frmFlash::Picture2_Click()
{
    Text2->show();
    speak(Text2->toPlainText());
}

// Next.
void frmFlash::Picture3_Click()
{
    Combo1->clearEditText();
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
    speak(Text2->toPlainText());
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
        forms::MsgBox(this, moved.description());
        return;
    }
    speak(Text1->toPlainText());
}

// "Select Agent".
void frmFlash::Command3_Click()
{
    character::LoadCharacter(this, characterHolder);
}

void frmFlash::Option1_Click()
{
    if (Option1[1]->isChecked()) {
        character::Hide(characterHolder);
        return;
    }
    Option1[0]->setChecked(true);
    character::Show(characterHolder);
}

// "Hide Character".
void frmFlash::Label6_Click()
{
    Option1[1]->setChecked(true);
    character::Hide(characterHolder);
}

// "Show Character".
void frmFlash::Label7_Click()
{
    Option1[0]->setChecked(true);
    character::Show(characterHolder);
}

void frmFlash::VantrelBrainDumps_Click()
{
    forms::openAddress(QString::fromLatin1(SearchAddress));
}

void frmFlash::VantrelBook_Click()
{
    forms::openAddress(QString::fromLatin1(BooksAddress));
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
