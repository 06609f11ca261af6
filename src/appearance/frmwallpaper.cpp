/*
 * Builds the tile chooser: 28 picture boxes in a grid of seven columns, each showing a thumbnail
 * and calling chooseTile when clicked, plus an Exit button that unloads the window. The thumbnails
 * share a single Tab stop. The event filter moves that stop to whichever thumbnail gains focus,
 * and keyPressEvent moves focus within the grid with the arrow keys, Home and End. chooseTile
 * looks up the open quiz window through the window registry on each click and asks it to load the
 * chosen tile, reporting any failure in a message box.
 */
#include "appearance/frmwallpaper.h"

#include "appearance/quizlooks.h"
#include "appearance/tiledbackground.h"
#include "appearance/windowsupport.h"
#include "forms/colorvalue.h"
#include "forms/controls.h"
#include "forms/messagebox.h"
#include "forms/picturebox.h"
#include "forms/windowregistry.h"

#include <QKeyEvent>
#include <QPushButton>

#include <array>
#include <vector>

namespace {

constexpr char Caption[] = "Wallpaper settings  https://www.parlenta.example/";
constexpr int Columns = 7;
// Worked layout: thumbnail 28 has row 3 and column 6, so its box starts at (120 + 6480, 120 +
// 3240) = (6600, 3360) and ends at 7600 across and 4360 down. That fits the 7875 by 4815 client
// area and sits above the Exit button at 4440.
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
    createConnections();
}

forms::TwipRect frmWallpaper::thumbnailPlace(int n)
{
    // Numbering runs row by row from 1. Example: n = 9 gives row 8 / 7 = 1 and column 8 % 7 = 1,
    // which is the second box of the second row.
    const int row = (n - 1) / Columns;
    const int column = (n - 1) % Columns;
    return {FirstEdge + Pitch * column, FirstEdge + Pitch * row, BoxSide, BoxSide};
}

forms::PictureBox *frmWallpaper::thumbnail(int n) const
{
    // Numbers outside 1 to 28 give null. Every loop in this file stays within that range.
    return n >= 1 && n <= ThumbnailCount ? Picture.at(n - 1) : nullptr;
}

void frmWallpaper::createControls()
{
    using Kind = forms::ControlKind;
    using Setting = forms::ControlSetting;
    // Thumbnail n is shown unscaled from its top-left corner and cut off at
    // its box's inner edge.
    std::array<QByteArray, ThumbnailCount> names;
    // The names array lives for the whole function, so each constData pointer given as a name
    // stays valid while forms::createControls runs.
    std::vector<forms::ControlSpec> controls;
    for (int n = 1; n <= ThumbnailCount; ++n) {
        names[n - 1] = "Picture" + QByteArray::number(n);
        controls.push_back({.slot = &Picture[n - 1], .name = names[n - 1].constData(), .kind = Kind::PictureBox,
                            .place = thumbnailPlace(n), .backColor = WindowColor,
                            .settings = Setting::SingleBorder | Setting::PictureButton,
                            .picture = QStringLiteral(":/pictures/thumbnails/%1.jpg").arg(n),
                            .pointer = QCursor(Qt::PointingHandCursor), .accessibleName = tr("Tile %1").arg(n)});
    }
    controls.push_back({.slot = &Command1, .name = "Command1", .kind = Kind::Button, .place = {3060, 4440, 1605, 285},
                        .caption = tr("Exit")});
    forms::createControls(this, controls);
}

void frmWallpaper::createConnections()
{
    for (int n = 1; n <= ThumbnailCount; ++n) {
        // n is captured by value, so each thumbnail reports its own number.
        connect(thumbnail(n), &forms::PictureBox::clicked, this, [this, n] { chooseTile(n); });
        thumbnail(n)->installEventFilter(this);
    }
    // At first only thumbnail 1 is reachable with Tab.
    makeTabStop(1);
    connect(Command1, &QPushButton::clicked, this,
            [this] { forms::WindowRegistry::instance().unload(this); });
    setCancelButton(Command1);
}

void frmWallpaper::makeTabStop(int n)
{
    // StrongFocus accepts both Tab and clicks, while ClickFocus accepts clicks only. Tab therefore
    // skips every thumbnail but one, yet a click still focuses any of them and makes it the new
    // stop.
    for (int i = 1; i <= ThumbnailCount; ++i)
        thumbnail(i)->setFocusPolicy(i == n ? Qt::StrongFocus : Qt::ClickFocus);
}

int frmWallpaper::focusedThumbnail() const
{
    for (int n = 1; n <= ThumbnailCount; ++n) {
        if (thumbnail(n)->hasFocus())
            return n;
    }
    // 0 means focus is elsewhere, for example on Exit.
    return 0;
}

bool frmWallpaper::eventFilter(QObject *watched, QEvent *event)
{
    // Every way of gaining focus (Tab, click or arrow key) moves the Tab stop here. The event
    // still goes on to the base filter.
    if (event->type() == QEvent::FocusIn) {
        for (int n = 1; n <= ThumbnailCount; ++n) {
            if (watched == thumbnail(n))
                makeTabStop(n);
        }
    }
    return forms::Form::eventFilter(watched, event);
}

void frmWallpaper::keyPressEvent(QKeyEvent *event)
{
    const int n = focusedThumbnail();
    // Keys with modifiers, and any key while no thumbnail has focus, keep their usual handling.
    if (n == 0 || event->modifiers() != Qt::NoModifier) {
        forms::Form::keyPressEvent(event);
        return;
    }
    // Left and Right step through the row-major numbering, so Left from 8 lands on 7, at the end
    // of the first row.
    int target = n;
    switch (event->key()) {
    case Qt::Key_Left:
        target = n - 1;
        break;
    case Qt::Key_Right:
        target = n + 1;
        break;
    case Qt::Key_Up:
        target = n - Columns;
        break;
    case Qt::Key_Down:
        target = n + Columns;
        break;
    case Qt::Key_Home:
        target = 1;
        break;
    case Qt::Key_End:
        target = ThumbnailCount;
        break;
    default:
        forms::Form::keyPressEvent(event);
        return;
    }
    // A target off the grid, such as Down from 25 giving 32, leaves focus where it is and the key
    // is not passed on. The new focus fires FocusIn, which makes the target the Tab stop.
    if (target >= 1 && target <= ThumbnailCount)
        thumbnail(target)->setFocus(Qt::OtherFocusReason);
}

void frmWallpaper::load()
{
    appearance::centreOnOwner(this);
}

void frmWallpaper::chooseTile(int n)
{
    // The quiz window is looked up on every click, so a quiz window closed or reopened since the
    // chooser opened is handled.
    auto *quiz = forms::WindowRegistry::instance().findOffering<appearance::QuizLooks>();
    if (!quiz) {
        forms::MsgBox(this, tr("The quiz window is not open: there is no background to change."));
        return;
    }
    // The quiz window keeps its tile when the file cannot be read, and
    // repaints at once when it can.
    if (const binary::ErrorOr<void> loaded = quiz->loadTile(appearance::tilePath(n)); !loaded)
        forms::MsgBox(this, loaded.errorMessage());
}
