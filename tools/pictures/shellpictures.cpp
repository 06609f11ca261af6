/*
 * Draws the program's built-in pictures with QPainter and writes them as files. logo, icon, bolt
 * and blueArrow each return a fresh image, and icon places five computers drawn by drawComputer on
 * a tree of lines. writeResourcePictures saves the logo, a star field, the icon at five sizes,
 * both pointers and four golden words at 1x and 2x as PNG files in dir; writeDesktopIcons saves
 * only the icon, at eight sizes. Each save ends the tool on a failed write, so the later files are
 * then not written.
 */
#include "pictures.h"

#include "drawing.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace pictures {

namespace {

// The maker's logo: a rounded blue badge with the name in white; scale 2
// draws it at twice the resolution.
QImage logo(int scale = 1)
{
    QImage image(96 * scale, 29 * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The scale comes before any drawing, so every coordinate below is in 1x units and logo(2)
    // gives the same badge at 192 x 58 pixels.
    painter.scale(scale, scale);
    QLinearGradient badge(0, 0, 0, 29);
    badge.setColorAt(0.0, QColor(70, 140, 235));
    badge.setColorAt(1.0, QColor(20, 55, 140));
    painter.setPen(QPen(QColor(160, 200, 255), 1.0));
    painter.setBrush(badge);
    // The half-pixel offset centres the 1-pixel pen on the outermost pixels, from 0.5 to 95.5
    // across a picture 96 wide.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 95, 28), 7, 7);

    // A speech-bubble mark at the left.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 205, 60));
    painter.drawEllipse(QRectF(5, 6, 15, 12));
    QPainterPath tail;
    tail.moveTo(8, 16);
    tail.lineTo(6, 23);
    tail.lineTo(13, 17);
    painter.drawPath(tail);

    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The text box starts at 22, right of the bubble mark, which ends at 20.
    painter.drawText(QRectF(22, 0, 72, 29), Qt::AlignCenter, QStringLiteral("Parlenta"));
    return image;
}

// Draws one monitor centred on centre, size wide and 0.72 of that high, with its neck and foot
// hanging below the frame.
void drawComputer(QPainter &painter, QPointF centre, double size)
{
    const double w = size;
    const double h = size * 0.72;
    const QRectF monitor(centre.x() - w / 2, centre.y() - h / 2, w, h);
    // The frame pen is size/14 wide but never under one pixel; at side 16 the computer size is
    // 5.12 and the pen is 1.
    painter.setPen(QPen(QColor(40, 40, 48), qMax(1.0, size / 14)));
    painter.setBrush(QColor(215, 215, 222));
    painter.drawRoundedRect(monitor, size / 10, size / 10);
    QLinearGradient screen(monitor.topLeft(), monitor.bottomRight());
    screen.setColorAt(0.0, QColor(120, 200, 255));
    screen.setColorAt(1.0, QColor(20, 90, 190));
    painter.setPen(Qt::NoPen);
    painter.setBrush(screen);
    // The screen is inset 14% from each side, 16% from the top and 20% from the bottom, leaving a
    // wider strip below it.
    painter.drawRect(monitor.adjusted(w * 0.14, h * 0.16, -w * 0.14, -h * 0.2));
    painter.setBrush(QColor(90, 90, 100));
    painter.drawRect(QRectF(centre.x() - w * 0.08, monitor.bottom(), w * 0.16, h * 0.16));
    painter.drawRect(QRectF(centre.x() - w * 0.3, monitor.bottom() + h * 0.14, w * 0.6, h * 0.1));
}

// The program's icon: a small tree of five computers joined by blue lines.
QImage icon(int side)
{
    // ARGB32 with a transparent fill, so whatever lies behind shows around the tree.
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = side;
    const QPointF root(s * 0.5, s * 0.17);
    const QPointF left(s * 0.27, s * 0.5);
    const QPointF right(s * 0.73, s * 0.5);
    const QPointF leaves[] = {{s * 0.2, s * 0.83}, {s * 0.8, s * 0.83}};
    // The lines go down before the computers, so each monitor covers the ends of its lines; the
    // pen is side/20 wide and at least 1, e.g. 12.8 at 256 pixels.
    painter.setPen(QPen(QColor(30, 90, 230), qMax(1.0, s / 20), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(root, left);
    painter.drawLine(root, right);
    painter.drawLine(left, leaves[0]);
    painter.drawLine(right, leaves[1]);
    const double size = s * 0.32;
    for (QPointF centre : {root, left, right, leaves[0], leaves[1]})
        drawComputer(painter, centre, size);
    return image;
}

// A pointer for links: a yellow lightning bolt with a dark outline. Its hot
// spot is the bolt's lower tip, at (7, 30).
QImage bolt()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(19, 1);
    path.lineTo(29, 1);
    path.lineTo(20, 12);
    path.lineTo(26, 12);
    path.lineTo(7, 30);
    path.lineTo(13, 16);
    path.lineTo(7, 16);
    path.closeSubpath();
    painter.setPen(QPen(QColor(70, 45, 0), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The fill runs corner to corner, pale near the bolt's top and deeper yellow toward its tip.
    QLinearGradient fill(0, 0, 32, 32);
    fill.setColorAt(0.0, QColor(255, 250, 150));
    fill.setColorAt(1.0, QColor(255, 205, 0));
    painter.setBrush(fill);
    painter.drawPath(path);
    return image;
}

// The arrow pointer of the picture buttons: a blue arrow, hot spot (1, 1).
QImage blueArrow()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(1, 1);
    path.lineTo(1, 22);
    path.lineTo(6.5, 17);
    path.lineTo(10.5, 26);
    path.lineTo(14, 24.5);
    path.lineTo(10, 15.5);
    path.lineTo(17, 15.5);
    path.closeSubpath();
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(25, 80, 220));
    painter.drawPath(path);
    return image;
}

} // namespace

void writeResourcePictures(const QString &dir)
{
    const QDir out(dir);
    save(logo(), out.filePath(QStringLiteral("logo.png")));
    // A 100 x 100 field of 70 stars; the fixed seed makes every run write the same file.
    save(starField(100, 100, 0x5EED5u, 70), out.filePath(QStringLiteral("starfield.png")));
    for (int side : {16, 32, 48, 64, 256})
        save(icon(side), out.filePath(QStringLiteral("icon-%1.png").arg(side)));
    save(bolt(), out.filePath(QStringLiteral("bolt.png")));
    save(blueArrow(), out.filePath(QStringLiteral("arrow.png")));
    // Every picture a window shows comes at 1x and, as "name@2x.png", at 2x
    // for screens scaled to 150% and more.
    save(logo(2), out.filePath(QStringLiteral("logo@2x.png")));
    const struct
    {
        const char *word;
        const char *file;
        int width;
        int height;
    } words[] = {{"Previous", "previous", 142, 37}, {"Answer", "answer", 136, 39},
                 {"Next", "next", 93, 39}, {"Exit", "exit", 78, 43}};
    for (const auto &word : words) {
        for (const int scale : {1, 2}) {
            // Scale 1 gets no suffix and scale 2 gets "@2x", the same naming as the logo's pair.
            const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
            save(goldenWord(QLatin1String(word.word), word.width, word.height, scale),
                 out.filePath(QLatin1String(word.file) + suffix + QStringLiteral(".png")));
        }
    }
}

void writeDesktopIcons(const QString &dir)
{
    const QDir out(dir);
    // Eight sizes from 16 to 256, each saved as icon-N.png in dir.
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
        save(icon(side), out.filePath(QStringLiteral("icon-%1.png").arg(side)));
}

} // namespace pictures
