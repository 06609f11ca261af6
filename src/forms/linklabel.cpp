/*
 * A plain-text label that opens its address on a completed left click or on Space, Return or
 * Enter. It paints a dotted frame while it has the focus. The press and the release share
 * m_pressed, so pressing inside, dragging out and releasing opens nothing.
 */
#include "forms/linklabel.h"

#include "forms/shellopen.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace forms {

LinkLabel::LinkLabel(const QString &text, const QString &address, QWidget *parent)
    : QLabel(text, parent)
    , m_address(address)
{
    setFocusPolicy(Qt::TabFocus);
    setTextFormat(Qt::PlainText);
}

void LinkLabel::open()
{
    // Marked as opened before the address is handed on, whatever openAddress then does with it.
    m_opened = true;
    openAddress(m_address, window());
}

void LinkLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // A dotted frame in the text's own colour stands out on any background
    // the text itself can be read on.
    QPainter painter(this);
    QPen pen(palette().color(foregroundRole()));
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    // Shrunk by one pixel at the right and bottom so that the one-pixel pen's lines fall inside
    // the label.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void LinkLabel::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        open();
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        open();
        return;
    }
    QLabel::keyPressEvent(event);
}

} // namespace forms
