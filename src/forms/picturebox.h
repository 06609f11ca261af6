#pragma once

#include "binary/error.h"

#include <QColor>
#include <QImage>
#include <QWidget>

class QPainter;

namespace forms {

// A picture box: shows a picture, can size itself to it, and keeps a retained
// image that can be drawn into and whose pixels can be read back. Used as a
// button it emits clicked() on a left mouse click, on Space or Enter when it
// has the keyboard focus, or on the accessibility bus's Press; it then takes
// the focus from Tab and shows a focus mark.
class PictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    void setAutoSize(bool autoSize);
    bool autoSize() const { return m_autoSize; }

    // Loads a picture file (JPEG, GIF, PNG, ...). On failure the box keeps
    // its picture.
    binary::ErrorOr<void> loadPicture(const QString &path);
    void setPicture(const QImage &picture);
    // The same picture at twice the resolution, in a file (a resource),
    // shown on screens that scale the window up until something is drawn
    // into the retained image. It is read only when first needed, so a
    // screen at 100% never holds it. setPicture() drops it.
    void setSharpPictureFile(const QString &path);
    // Null when there is none or it cannot be read.
    const QImage &sharpPicture() const;
    const QImage &picture() const { return m_picture; }
    bool hasPicture() const { return !m_picture.isNull(); }

    // The retained image: the picture plus whatever has been drawn into it,
    // the size of the box.
    QImage &image();
    const QImage &image() const;
    QColor point(int x, int y) const;
    void clearImage();

    void setBackColor(const QColor &color);
    QColor backColor() const { return m_backColor; }

    // A picture box that works as a button: focusable, pressable.
    void setButton(bool isButton);
    bool isButton() const { return m_isButton; }
    // Held down by the mouse at the moment.
    bool isDown() const { return m_pressed; }
    // Presses the button as a click does.
    void click();

    // The current cell of a box drawn as a grid of cells, marked while the
    // box has the keyboard focus; 'rect' traces the cell's outline as
    // QPainter::drawRect() does. Null: no cell, and a button marks itself.
    void setFocusRect(const QRect &rect);
    QRect focusRect() const { return m_focusRect; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();
    void imageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void drawFocusMark(QPainter &painter) const;
    void drawCellMark(QPainter &painter) const;
    void rebuildImage();
    void fitImageToSize();

    QImage m_picture;
    QString m_sharpPictureFile;
    mutable QImage m_sharpPicture;
    bool m_drawnInto = false; // the retained image was handed out for drawing
    mutable QImage m_image;
    QColor m_backColor = Qt::white;
    bool m_autoSize = false;
    bool m_isButton = false;
    bool m_pressed = false;
    // The focus mark shows once the keyboard is in use: a window that opens
    // with the focus on a box, or a click, marks nothing, so a mark never
    // reads as a choice.
    bool m_keyboardFocus = false;
    QRect m_focusRect;
};

} // namespace forms
