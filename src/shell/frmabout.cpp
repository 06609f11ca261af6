#include "frmabout.h"

#include "forms/programinfo.h"

#include "appearance/tiledbackground.h"
#include "forms/colorvalue.h"
#include "forms/controls.h"
#include "forms/fonts.h"
#include "forms/linklabel.h"
#include "forms/picturebox.h"
#include "forms/twips.h"
#include "forms/windowregistry.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {
constexpr char AgentDownloadAddress[] = "http://www.microsoft.com/msagent/downloads/user.aspx";
constexpr char FirstCharacterSite[] = "https://tmafe.com/msagent";
constexpr char SecondCharacterSite[] = "https://agentpedia.tmafe.com/";
// The lightning bolt's tip is the pointer's hot spot.
constexpr int BoltHotSpotX = 7;
constexpr int BoltHotSpotY = 30;
} // namespace

FrmAbout::FrmAbout(QWidget *parent)
    : forms::Form(parent)
{
    setUpWindow(QString::fromLatin1(programinfo::WindowCaption), Border::FixedSingle);
    forms::setClientSize(this, 4905, 5490, true);
    forms::setWindowBackColor(this, forms::colors::Black);
    setMouseTracking(true);
    createControls();
    createConnections();
    setUpKeyboard();
    setUpLinks();
}

void FrmAbout::createControls()
{
    using Kind = forms::ControlKind;
    using Setting = forms::ControlSetting;
    const QString home = QString::fromLatin1(programinfo::MakerAddress);
    const QString mail = QString::fromLatin1(programinfo::FeedbackAddress);
    // Every label sizes itself to its text, white on black; the links are
    // underlined and show the lightning bolt under the pointer.
    const auto label = [](QLabel **slot, const char *name, int left, int top, const QString &text) {
        return forms::ControlSpec{.slot = slot, .name = name, .kind = forms::ControlKind::Label,
                                  .place = {left, top, 0, 0}, .caption = text, .foreColor = forms::colors::White,
                                  .backColor = forms::colors::Black, .settings = forms::ControlSetting::AutoSize};
    };
    const QCursor bolt(QPixmap(QStringLiteral(":/pictures/bolt.png")), BoltHotSpotX, BoltHotSpotY);
    const auto link = [&](forms::LinkLabel **slot, const char *name, int left, int top, const QString &text,
                          const QString &address, const QString &toolTip, forms::ControlSettings settings = {}) {
        forms::ControlSpec row = label(nullptr, name, left, top, text);
        row.slot = slot;
        row.kind = forms::ControlKind::Link;
        row.address = address;
        row.font = forms::FontSpec{QStringLiteral("MS Sans Serif"), 8.25, false, false, true};
        row.settings |= settings;
        row.pointer = bolt;
        row.toolTip = toolTip;
        return row;
    };

    const forms::ControlSpec controls[] = {
        {.slot = &Picture2, .name = "Picture2", .kind = Kind::PictureBox, .place = {0, 0, 1500, 1500},
         .picture = QStringLiteral(":/pictures/starfield.png")},
        {.slot = &Picture1, .name = "Picture1", .kind = Kind::PictureBox, .place = {1845, 135, 0, 0},
         .backColor = forms::colors::Black, .settings = Setting::AutoSize,
         .picture = QStringLiteral(":/pictures/logo.png"), .accessibleName = tr("Vantrel logo")},
        label(&Label5, "Label5", 1230, 645, QString::fromLatin1(programinfo::Title)),
        label(&Label2, "Label2", 1290, 1005, tr("Questions by the Vantrel team")),
        link(&Label3, "Label3", 1125, 1365, tr("Home Page") + QStringLiteral("    ") + home, home,
             tr("Click here to go to the Vantrel home page")),
        link(&Label4, "Label4", 1275, 1785, tr("Email: ") + mail, QStringLiteral("mailto:") + mail,
             tr("Click here to send your feedback to the author")),
        label(&Label1, "Label1", 420, 2205, tr("Speech by Flite and espeak-ng, characters by you")),
        label(&Label7, "Label7", 420, 2880, tr("Download Charatures and Supported Files from these sites:-")),
        link(&Label8, "Label8", 1215, 3285, QString::fromLatin1(AgentDownloadAddress),
             QString::fromLatin1(AgentDownloadAddress), tr("Click here to Download Microsoft Charatures and support files")),
        link(&Label6, "Label6", 1485, 3720, QString::fromLatin1(FirstCharacterSite),
             QString::fromLatin1(FirstCharacterSite), tr("Click here to Download other non Microsoft Charatures and support files"), Setting::Centred),
        link(&Label9, "Label9", 1650, 4200, QString::fromLatin1(SecondCharacterSite),
             QString::fromLatin1(SecondCharacterSite), QString(), Setting::Centred),
        {.slot = &Command1, .name = "Command1", .kind = Kind::Button, .place = {1815, 5040, 1200, 300},
         .caption = tr("OK")},
    };
    forms::createControls(this, controls);
    Command1->setDefault(true);
    keepLabelsInside();
}

void FrmAbout::createConnections()
{
    connect(Command1, &QPushButton::clicked, this, [this] { forms::WindowRegistry::instance().unload(this); });
}

// OK comes first from the keyboard, then the links from the top down;
// Escape is OK too. A screen reader announces the window as a dialog.
void FrmAbout::setUpKeyboard()
{
    setDialog(true);
    setCancelButton(Command1);
    setTabOrder(Command1, Label3);
    setTabOrder(Label3, Label4);
    setTabOrder(Label4, Label8);
    setTabOrder(Label8, Label6);
    setTabOrder(Label6, Label9);
}

// The links open their addresses by themselves (click, Space, Enter, the
// screen reader's Press); the window adds the yellow under the pointer.
void FrmAbout::setUpLinks()
{
    for (forms::LinkLabel *link : links()) {
        link->setMouseTracking(true);
        link->installEventFilter(this);
    }
}

// Substitute fonts can be wider than the ones the window was laid out for: a
// label that would run past the right edge moves left so it is read whole.
void FrmAbout::keepLabelsInside()
{
    for (QLabel *label : findChildren<QLabel *>()) {
        const int rightmost = qMax(0, width() - label->width());
        label->move(qMin(label->x(), rightmost), label->y());
    }
}

void FrmAbout::setLinkColor(QLabel *link, quint32 color)
{
    forms::setForeColor(link, color);
}

void FrmAbout::load()
{
    appearance::setUpTiledBackground(this, Picture2);
    // Centred on the window that opened it.
    centreOn(QApplication::activeWindow());
    // Return closes the window at once; the links are a Tab away.
    Command1->setFocus();
}

bool FrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    auto *link = qobject_cast<forms::LinkLabel *>(watched);
    if (link && links().contains(link) && event->type() == QEvent::MouseMove) {
        setLinkColor(link, forms::colors::Yellow);
        return true;
    }
    return forms::Form::eventFilter(watched, event);
}

void FrmAbout::mouseMoveEvent(QMouseEvent *event)
{
    // Moves over other controls reach the window too; only its bare surface
    // turns the links white again.
    if (!childAt(event->position().toPoint())) {
        for (QLabel *link : links())
            setLinkColor(link, forms::colors::White);
    }
    forms::Form::mouseMoveEvent(event);
}
