#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace agent {

// The character's own window: frameless, see-through around the figure,
// above other windows, never taking the keyboard focus and never keeping the
// program alive. The user drags it with the mouse.
class AgentCharacterWindow : public QWidget
{
    Q_OBJECT

public:
    explicit AgentCharacterWindow(const QSize &size);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }

Q_SIGNALS:
    // The user has dragged the window to a new place.
    void dragged(const QPoint &topLeft);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateMask();

    QImage m_image;
    QImage m_maskedAlpha; // the alpha picture the mask was made from
    QPoint m_dragOffset;
    bool m_dragging = false;
};

// Window flags and attributes shared by the character's windows.
void makeFloatingWindow(QWidget *window);
// Whether windows can be cut to a shape here (not on screenless platforms).
bool canShapeWindows();

} // namespace agent
