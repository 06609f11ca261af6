#include "appearance/tiledbackground.h"

#include "forms/picturebox.h"
#include "forms/programfolder.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace appearance {

QList<QPoint> tilePositions(int windowWidth, int windowHeight, int tileWidth, int tileHeight)
{
    QList<QPoint> positions;
    if (tileWidth <= 0 || tileHeight <= 0)
        return positions;
    for (int y = 0; y <= windowHeight; y += tileHeight) {
        for (int x = 0; x <= windowWidth; x += tileWidth)
            positions.append(QPoint(x, y));
    }
    return positions;
}

TiledBackground::TiledBackground(QWidget *window, forms::PictureBox *tileBox)
    : QObject(window)
    , m_window(window)
    , m_tileBox(tileBox)
{
    setObjectName(QStringLiteral("TiledBackground"));
    m_tileBox->setAutoSize(true);
    // The box's size is a whole number of pixels already; rounding half to
    // even matters only where a size in twips is converted.
    m_tileWidth = int(std::nearbyint(double(m_tileBox->width())));
    m_tileHeight = int(std::nearbyint(double(m_tileBox->height())));
    m_tileBox->hide();
    // The copies cover the whole window, so the platform need not clear it
    // first: at 4K that clearing would cost as much again as the copies.
    m_window->setAttribute(Qt::WA_OpaquePaintEvent);
    m_window->installEventFilter(this);
    // A new picture in the box shows at once, wherever the tiles are drawn.
    connect(m_tileBox, &forms::PictureBox::imageChanged, this, [this] {
        if (m_window->isVisible())
            m_window->repaint();
    });
}

void TiledBackground::measure()
{
    // The outer size of the top-level window, border and title bar included,
    // even when the tiles are drawn in a client widget below its menu bar.
    const QSize outer = m_window->window()->frameGeometry().size();
    m_windowWidth = outer.width();
    m_windowHeight = outer.height();
}

void TiledBackground::paint()
{
    QPainter painter(m_window);
    const QRect client = m_window->rect();
    // Where the copies leave gaps the window's own back colour shows: in
    // cells wider or taller than their picture, and before the first resize.
    const bool gridCoversWindow = m_windowWidth >= client.width() && m_windowHeight >= client.height();
    const bool picturesFillCells = m_tileBox && m_tileBox->image().width() >= m_tileWidth
        && m_tileBox->image().height() >= m_tileHeight;
    if (!gridCoversWindow || !picturesFillCells)
        painter.fillRect(client, m_window->palette().window());
    if (!m_tileBox)
        return;
    const QImage &tile = m_tileBox->image();
    const QRect source(0, 0, m_tileWidth, m_tileHeight);
    for (const QPoint &at : tilePositions(m_windowWidth, m_windowHeight, m_tileWidth, m_tileHeight))
        painter.drawImage(at, tile, source);
}

bool TiledBackground::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Resize)
            measure();
        else if (event->type() == QEvent::Paint)
            paint();
    }
    return QObject::eventFilter(watched, event);
}

namespace {

// Step 5 of every set-up: the window repaints itself at once. A window that
// is not shown yet has nothing to repaint; it paints when it first shows.
void repaintNow(QWidget *window)
{
    if (window->isVisible())
        window->repaint();
    else
        window->update();
}

} // namespace

TiledBackground *setUpTiledBackground(QWidget *window, forms::PictureBox *tileBox)
{
    auto *background = new TiledBackground(window, tileBox);
    repaintNow(window);
    return background;
}

QString tilePath(int n)
{
    return forms::programPath(QStringLiteral("\\Tiles\\%1.jpg").arg(n));
}

binary::ErrorOr<void> setUpQuizBackground(QWidget *quizWindow, forms::PictureBox *tileBox)
{
    new TiledBackground(quizWindow, tileBox);
    // The quiz window names its folder in lower case; the file is the same.
    binary::ErrorOr<void> loaded = tileBox->loadPicture(forms::programPath(QStringLiteral("\\tiles\\1.jpg")));
    repaintNow(quizWindow);
    return loaded;
}

TiledBackground *tiledBackgroundOf(QWidget *window)
{
    return window->findChild<TiledBackground *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace appearance
