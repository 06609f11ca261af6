#include "frmabout.h"

#include "forms/programinfo.h"

#include "appearance/tiledbackground.h"
#include "forms/colorvalue.h"
#include "forms/controls.h"
#include "forms/fonts.h"
#include "forms/picturebox.h"
#include "forms/shellopen.h"
#include "forms/twips.h"
#include "forms/windowregistry.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {
constexpr char AddressProperty[] = "linkAddress";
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
    const auto link = [&](QLabel **slot, const char *name, int left, int top, const QString &text,
                          const QString &toolTip, forms::ControlSettings settings = {}) {
        forms::ControlSpec row = label(slot, name, left, top, text);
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
        link(&Label3, "Label3", 1125, 1365, tr("Home Page") + QStringLiteral("    ") + home,
             tr("Click here to go to the Vantrel home page")),
        link(&Label4, "Label4", 1275, 1785, tr("Email: ") + mail, tr("Click here to send your feedback to the author")),
        label(&Label1, "Label1", 420, 2205, tr("Speech by espeak-ng, characters by you")),
        label(&Label7, "Label7", 420, 2880, tr("Download Charatures and Supported Files from these sites:-")),
        link(&Label8, "Label8", 1215, 3285, QString::fromLatin1(AgentDownloadAddress),
             tr("Click here to Download Microsoft Charatures and support files")),
        link(&Label6, "Label6", 1485, 3720, QString::fromLatin1(FirstCharacterSite),
             tr("Click here to Download other non Microsoft Charatures and support files"), Setting::Centred),
        link(&Label9, "Label9", 1650, 4200, QString::fromLatin1(SecondCharacterSite), QString(), Setting::Centred),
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

void FrmAbout::setUpLinks()
{
    const std::pair<QLabel *, QString> addresses[] = {
        {Label3, QString::fromLatin1(programinfo::MakerAddress)},
        {Label4, QStringLiteral("mailto:") + QString::fromLatin1(programinfo::FeedbackAddress)},
        {Label8, QString::fromLatin1(AgentDownloadAddress)},
        {Label6, QString::fromLatin1(FirstCharacterSite)},
        {Label9, QString::fromLatin1(SecondCharacterSite)},
    };
    for (const auto &[link, address] : addresses) {
        link->setProperty(AddressProperty, address);
        link->setMouseTracking(true);
        // Reachable from the keyboard too: Tab to it, Space or Enter opens it.
        link->setFocusPolicy(Qt::TabFocus);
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

QString FrmAbout::addressOf(const QLabel *link)
{
    return link->property(AddressProperty).toString();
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
}

bool FrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    auto *link = qobject_cast<QLabel *>(watched);
    if (link && links().contains(link)) {
        switch (event->type()) {
        case QEvent::MouseMove:
            setLinkColor(link, forms::colors::Yellow);
            return true;
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton && link->rect().contains(mouse->position().toPoint()))
                forms::openAddress(addressOf(link), this);
            return true;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                forms::openAddress(addressOf(link), this);
                return true;
            }
            break;
        }
        default:
            break;
        }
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
