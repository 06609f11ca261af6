#include "appearance/frmwallpaper.h"

#include "appearance/tiledbackground.h"
#include "appearance/windowsupport.h"
#include "forms/colorvalue.h"
#include "forms/controls.h"
#include "forms/messagebox.h"
#include "forms/picturebox.h"
#include "forms/windowregistry.h"

#include <QFrame>
#include <QPushButton>

namespace {

constexpr char Caption[] = "Wallpaper settings  https://www.parlenta.example/";
constexpr int Columns = 7;
constexpr int FirstEdge = 120;   // twips from the client area's top left
constexpr int Pitch = 1080;      // a box of 1000 twips and a gap of 80
constexpr int BoxSide = 1000;
constexpr quint32 MenuTextColor = forms::SystemColorFlag | forms::MenuText;
constexpr quint32 WindowColor = forms::SystemColorFlag | forms::WindowBackground;

} // namespace

frmWallpaper::frmWallpaper(QWidget *parent)
    : forms::Form(parent)
{
    setUpWindow(QString::fromLatin1(Caption), Border::FixedSingle);
    forms::setClientSize(this, 7875, 4815, true);
    forms::setWindowBackColor(this, MenuTextColor);
    createControls();
}

forms::TwipRect frmWallpaper::thumbnailPlace(int n)
{
    const int row = (n - 1) / Columns;
    const int column = (n - 1) % Columns;
    return {FirstEdge + Pitch * column, FirstEdge + Pitch * row, BoxSide, BoxSide};
}

QString frmWallpaper::tileFileOf(int n)
{
    return QStringLiteral("\\Tiles\\%1.jpg").arg(n);
}

forms::PictureBox *frmWallpaper::thumbnail(int n) const
{
    return n >= 1 && n <= Picture.size() ? Picture.at(n - 1) : nullptr;
}

void frmWallpaper::createControls()
{
    for (int n = 1; n <= ThumbnailCount; ++n) {
        // The single border is a frame around the box; the thumbnail starts
        // inside it and is cut off at its inner edge, never scaled.
        auto *border = new QFrame(this);
        border->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        border->setLineWidth(1);
        forms::placeControl(border, thumbnailPlace(n));

        auto *box = new forms::PictureBox(border);
        box->setObjectName(QStringLiteral("Picture%1").arg(n));
        box->setBackColor(forms::colorFromValue(WindowColor));
        box->setGeometry(border->contentsRect());
        box->setPicture(QImage(QStringLiteral(":/pictures/thumbnails/%1.jpg").arg(n)));
        box->setButton(true);
        box->setCursor(Qt::PointingHandCursor);
        forms::nameAccessibly(box, tr("Tile %1").arg(n));
        connect(box, &forms::PictureBox::clicked, this, [this, n] { chooseTile(n); });
        Picture.append(box);
    }

    Command1 = new QPushButton(tr("Exit"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    forms::placeControl(Command1, {3060, 4440, 1605, 285});
    connect(Command1, &QPushButton::clicked, this,
            [this] { forms::WindowRegistry::instance().unload(this); });

    forms::nameControlsByCaption(this);
}

void frmWallpaper::load()
{
    appearance::centreOnOwner(this);
}

void frmWallpaper::chooseTile(int n)
{
    forms::Form *quiz = forms::WindowRegistry::instance().find(QStringLiteral("frmFlash"));
    auto *tileBox = quiz ? quiz->findChild<forms::PictureBox *>(QStringLiteral("Picture4")) : nullptr;
    if (!tileBox) {
        forms::MsgBox(this, tr("The quiz window is not open: there is no background to change."));
        return;
    }
    // The box keeps its picture when the file cannot be read.
    QString error;
    if (!tileBox->loadPicture(appearance::tilePath(n), &error)) {
        forms::MsgBox(this, error);
        return;
    }
    // The quiz window's background repaints itself at once when its tile
    // box takes a new picture.
}
