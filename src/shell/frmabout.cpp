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
}

void FrmAbout::createControls()
{
    Picture2 = new forms::PictureBox(this);
    Picture2->setPicture(QImage(QStringLiteral(":/pictures/starfield.png")));
    forms::placeControl(Picture2, {0, 0, 1500, 1500});

    Picture1 = new forms::PictureBox(this);
    Picture1->setBackColor(Qt::black);
    Picture1->setAutoSize(true);
    Picture1->setPicture(QImage(QStringLiteral(":/pictures/logo.png")));
    Picture1->move(forms::pixelRect({1845, 135, 0, 0}).topLeft());
    forms::nameAccessibly(Picture1, tr("Vantrel logo"));

    const QString home = QString::fromLatin1(programinfo::MakerAddress);
    const QString mail = QString::fromLatin1(programinfo::FeedbackAddress);

    Label5 = createLabel(QString::fromLatin1(programinfo::Title), 1230, 645);
    Label2 = createLabel(tr("Questions by the Vantrel team"), 1290, 1005);
    Label3 = createLink(tr("Home Page") + QStringLiteral("    ") + home, home,
                        tr("Click here to go to the Vantrel home page"), 1125, 1365, false);
    Label4 = createLink(tr("Email: ") + mail, QStringLiteral("mailto:") + mail,
                        tr("Click here to send your feedback to the author"), 1275, 1785, false);
    Label1 = createLabel(tr("Speech by espeak-ng, characters by you"), 420, 2205);
    Label7 = createLabel(tr("Download Charatures and Supported Files from these sites:-"), 420, 2880);
    const QString agentDownload = QStringLiteral("http://www.microsoft.com/msagent/downloads/user.aspx");
    Label8 = createLink(agentDownload, agentDownload,
                        tr("Click here to Download Microsoft Charatures and support files"), 1215, 3285, false);
    const QString firstSite = QStringLiteral("https://tmafe.com/msagent");
    Label6 = createLink(firstSite, firstSite,
                        tr("Click here to Download other non Microsoft Charatures and support files"),
                        1485, 3720, true);
    const QString secondSite = QStringLiteral("https://agentpedia.tmafe.com/");
    Label9 = createLink(secondSite, secondSite, QString(), 1650, 4200, true);

    Command1 = new QPushButton(tr("OK"), this);
    forms::placeControl(Command1, {1815, 5040, 1200, 300});
    connect(Command1, &QPushButton::clicked, this,
            [this] { forms::WindowRegistry::instance().unload(this); });
    Command1->setDefault(true);

    forms::nameControlsByCaption(this);
}

// Substitute fonts can be wider than the ones the window was laid out for: a
// label that would run past the right edge moves left so it is read whole.
void FrmAbout::placeInside(QLabel *label, QPoint at)
{
    const int rightmost = qMax(0, width() - label->width());
    label->move(qMin(at.x(), rightmost), at.y());
}

QLabel *FrmAbout::createLabel(const QString &text, int left, int top)
{
    auto *label = new QLabel(text, this);
    forms::setColors(label, forms::colors::White, forms::colors::Black);
    label->adjustSize();
    placeInside(label, forms::pixelRect({left, top, 0, 0}).topLeft());
    return label;
}

QLabel *FrmAbout::createLink(const QString &text, const QString &address, const QString &toolTip,
                             int left, int top, bool centred)
{
    QLabel *link = createLabel(text, left, top);
    link->setFont(forms::makeFont({QStringLiteral("MS Sans Serif"), 8.25, false, false, true}));
    link->adjustSize();
    placeInside(link, forms::pixelRect({left, top, 0, 0}).topLeft());
    if (centred)
        link->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    link->setToolTip(toolTip);
    link->setProperty(AddressProperty, address);
    link->setCursor(QCursor(QPixmap(QStringLiteral(":/pictures/bolt.png")), BoltHotSpotX, BoltHotSpotY));
    link->setMouseTracking(true);
    // Reachable from the keyboard too: Tab to it, Space or Enter opens it.
    link->setFocusPolicy(Qt::TabFocus);
    link->installEventFilter(this);
    return link;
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
                forms::openAddress(addressOf(link));
            return true;
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                forms::openAddress(addressOf(link));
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
