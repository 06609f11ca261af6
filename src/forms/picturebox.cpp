#include "forms/picturebox.h"

#include "binary/regularfile.h"

#include <QBuffer>
#include <QFocusEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>

#include <utility>

namespace forms {

namespace {
// Pictures larger than this are refused rather than decoded: a tile or a
// logo never comes near it, and a hostile file must not exhaust memory.
constexpr int MaxPictureSide = 8192;
// A picture file of that size, compressed, stays far below this.
constexpr qint64 MaxPictureFileBytes = 32 * 1024 * 1024;
} // namespace

PictureBox::PictureBox(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    if (m_autoSize && hasPicture())
        resize(m_picture.size());
}

binary::ErrorOr<void> PictureBox::loadPicture(const QString &path)
{
    // Read through the one door for outside files: a named pipe or a device
    // in a picture's place is refused rather than waited on or read forever.
    binary::ErrorOr<QByteArray> bytes = binary::readRegularFile(path, {tr("picture"), MaxPictureFileBytes});
    if (!bytes)
        return binary::Error(tr("Cannot read %1").arg(bytes.errorMessage()));
    QBuffer buffer(&bytes.value());
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > MaxPictureSide || size.height() > MaxPictureSide))
        return binary::Error(tr("Cannot read %1: the picture is too large").arg(path));
    QImage loaded = reader.read();
    if (loaded.isNull())
        return binary::Error(tr("Cannot read %1: %2").arg(path, reader.errorString()));
    setPicture(loaded);
    return {};
}

void PictureBox::setPicture(const QImage &picture)
{
    m_sharpPictureFile.clear();
    m_sharpPicture = QImage();
    m_drawnInto = false;
    m_picture = picture.convertToFormat(QImage::Format_RGB32);
    if (m_autoSize)
        resize(m_picture.size());
    rebuildImage();
    update();
    Q_EMIT imageChanged();
}

void PictureBox::setSharpPictureFile(const QString &path)
{
    m_sharpPictureFile = path;
    m_sharpPicture = QImage();
    update();
}

const QImage &PictureBox::sharpPicture() const
{
    if (m_sharpPicture.isNull() && !m_sharpPictureFile.isEmpty()) {
        m_sharpPicture = QImage(m_sharpPictureFile);
        m_sharpPicture.setDevicePixelRatio(2.0);
    }
    return m_sharpPicture;
}

QImage &PictureBox::image()
{
    fitImageToSize();
    m_drawnInto = true;
    return m_image;
}

const QImage &PictureBox::image() const
{
    const_cast<PictureBox *>(this)->fitImageToSize();
    return m_image;
}

QColor PictureBox::point(int x, int y) const
{
    const QImage &retained = image();
    if (!retained.valid(x, y))
        return QColor();
    return retained.pixelColor(x, y);
}

void PictureBox::clearImage()
{
    rebuildImage();
    update();
}

void PictureBox::setBackColor(const QColor &color)
{
    m_backColor = color;
    rebuildImage();
    update();
}

void PictureBox::setButton(bool isButton)
{
    m_isButton = isButton;
    setFocusPolicy(isButton ? Qt::StrongFocus : Qt::NoFocus);
}

void PictureBox::click()
{
    if (m_isButton)
        Q_EMIT clicked();
}

void PictureBox::setFocusRect(const QRect &rect)
{
    if (rect == m_focusRect)
        return;
    m_focusRect = rect;
    update();
}

QSize PictureBox::sizeHint() const
{
    return hasPicture() ? m_picture.size() : QWidget::sizeHint();
}

void PictureBox::rebuildImage()
{
    const QSize target = size().isEmpty() ? m_picture.size() : size();
    m_image = QImage(target.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    m_image.fill(m_backColor);
    if (hasPicture()) {
        QPainter painter(&m_image);
        painter.drawImage(0, 0, m_picture);
    }
}

void PictureBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The engine's device is where the painting lands, also when the box is
    // rendered into an image of its own resolution.
    const qreal ratio = painter.paintEngine() ? painter.paintEngine()->paintDevice()->devicePixelRatioF()
                                              : devicePixelRatioF();
    if (ratio > 1.0 && !m_drawnInto && !sharpPicture().isNull()) {
        // Drawn at its own resolution: sharp where the screen scales up.
        painter.drawImage(0, 0, std::as_const(*this).image());
        painter.drawImage(QPointF(0, 0), sharpPicture());
    } else {
        painter.drawImage(0, 0, std::as_const(*this).image());
    }
    if (!hasFocus() || !m_keyboardFocus)
        return;
    // The marks are painted over the retained image, never into it, so what
    // was drawn there stays as it was.
    if (!m_focusRect.isNull())
        drawCellMark(painter);
    else if (m_isButton)
        drawFocusMark(painter);
}

void PictureBox::drawCellMark(QPainter &painter) const
{
    // Dark, light and dark rings on and around the cell's outline, so the
    // mark shows on every colour, light or dark, the cell may have.
    painter.setBrush(Qt::NoBrush);
    QRect ring = m_focusRect.adjusted(-1, -1, 1, 1);
    for (const Qt::GlobalColor color : {Qt::black, Qt::white, Qt::black}) {
        painter.setPen(QPen(color, 1, Qt::SolidLine));
        painter.drawRect(ring);
        ring.adjust(1, 1, -1, -1);
    }
}

void PictureBox::drawFocusMark(QPainter &painter) const
{
    // Two rings, light inside dark, so the mark shows on a dark word picture
    // and on a light one alike.
    painter.setBrush(Qt::NoBrush);
    QPen outer(Qt::black, 1, Qt::SolidLine);
    painter.setPen(outer);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    QPen inner(Qt::white, 1, Qt::DashLine);
    painter.setPen(inner);
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

void PictureBox::resizeEvent(QResizeEvent *)
{
    fitImageToSize();
}

void PictureBox::fitImageToSize()
{
    if (m_image.size() == size())
        return;
    // What was drawn into the retained image survives a resize, as it would
    // on a canvas: only the uncovered part is filled afresh.
    const QImage drawn = m_image;
    rebuildImage();
    if (!drawn.isNull()) {
        QPainter painter(&m_image);
        painter.drawImage(0, 0, drawn);
    }
}

void PictureBox::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QWidget::mousePressEvent(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent *event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

void PictureBox::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                   || reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
    QWidget::focusInEvent(event);
}

void PictureBox::keyPressEvent(QKeyEvent *event)
{
    if (!m_keyboardFocus) {
        m_keyboardFocus = true;
        update();
    }
    const int key = event->key();
    if (m_isButton && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        Q_EMIT clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace forms
