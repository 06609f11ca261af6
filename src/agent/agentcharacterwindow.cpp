/*
 * Shows the character's current image in a frameless floating window and lets the user move it by
 * dragging with the left button. setImage stores the frame, cuts the window to its opaque pixels
 * where the platform allows, and repaints. A press records where the window was grabbed, each move
 * repositions the window and emits dragged, and the left-button release ends the drag.
 */
#include "agent/agentcharacterwindow.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace agent {

bool canShapeWindows()
{
    // The platforms without a screen draw nothing anyway and warn at every mask.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void makeFloatingWindow(QWidget *window)
{
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setFocusPolicy(Qt::NoFocus);
}

AgentCharacterWindow::AgentCharacterWindow(const QSize &size)
{
    makeFloatingWindow(this);
    // A zero width or height becomes 1, so the window always has some size.
    setFixedSize(size.expandedTo(QSize(1, 1)));
    setCursor(Qt::OpenHandCursor);
}

void AgentCharacterWindow::setImage(const QImage &image)
{
    m_image = image;
    updateMask();
    update();
}

// Desktops without a compositor draw translucent windows on black, so the
// window is also cut to the figure's shape; clicks beside it go through too.
void AgentCharacterWindow::updateMask()
{
    if (m_image.isNull() || !canShapeWindows())
        return;
    const QImage alpha = m_image.createAlphaMask();
    // Consecutive frames with the same alpha shape skip rebuilding the region.
    if (alpha == m_maskedAlpha)
        return;
    m_maskedAlpha = alpha;
    const QRegion shape(QBitmap::fromImage(alpha));
    // An empty region would unset the mask and show the whole window, so a fully transparent frame
    // keeps a one-pixel mask instead.
    setMask(shape.isEmpty() ? QRegion(0, 0, 1, 1) : shape);
}

void AgentCharacterWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Source mode replaces the previous frame's pixels with transparency instead of blending over
    // them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, m_image);
}

void AgentCharacterWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // The grab offset keeps the same point under the cursor: pressing at (500,300) on a window at
    // (450,260) stores (50,40), so moving to (600,350) places it at (550,310).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    setCursor(Qt::ClosedHandCursor);
}

void AgentCharacterWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPoint topLeft = event->globalPosition().toPoint() - m_dragOffset;
    move(topLeft);
    Q_EMIT dragged(topLeft);
}

void AgentCharacterWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
}

} // namespace agent
