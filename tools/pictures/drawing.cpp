/*
 * Draws and writes the pictures the generators share. save hands an image to QImage::save and ends
 * the process with status 1 when the write fails, so its callers never check a result. starField
 * and goldenWord each paint into a fresh RGB32 image through an antialiased QPainter and return
 * it. starField takes all its randomness from a Random seeded by its caller, so one seed always
 * gives the same stars.
 */
#include "drawing.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <cstdio>
#include <cstdlib>

namespace pictures {

void save(const QImage &image, const QString &path, const char *format, int quality)
{
    // A null format lets QImage pick the format from the file's suffix, and quality -1 keeps Qt's
    // default; both are the header's defaults.
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "parlenta-pictures: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

QImage starField(int width, int height, std::uint32_t seed, int starCount)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(2, 3, 12));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Random random(seed);
    for (int i = 0; i < starCount; ++i) {
        const double x = random.unit() * width;
        const double y = random.unit() * height;
        // kind is 0 to 99, so 80 of every 100 stars are small, radius 0.5 to 0.9, and the rest
        // large, radius 0.9 to 1.7.
        const int kind = random.below(100);
        const double radius = kind < 80 ? 0.5 + random.unit() * 0.4 : 0.9 + random.unit() * 0.8;
        // tint 0 keeps the star grey, 1 tips it blue and 2 warms it; brightness runs 130 to 255,
        // so brightness - 30 stays at least 100 and qMin caps the raised channel at 255.
        const int tint = random.below(3);
        const int brightness = 130 + random.below(126);
        QColor color(brightness, brightness, brightness);
        if (tint == 1)
            color = QColor(brightness, brightness, qMin(255, brightness + 40));
        else if (tint == 2)
            color = QColor(qMin(255, brightness + 30), brightness, brightness - 30);
        // The glow reaches 2.2 times the radius and is fully transparent at its rim, so a star has
        // no hard edge; one gradient serves all nine copies.
        QRadialGradient glow(QPointF(0, 0), radius * 2.2);
        glow.setColorAt(0.0, color);
        glow.setColorAt(0.45, QColor(color.red(), color.green(), color.blue(), 150));
        glow.setColorAt(1.0, QColor(color.red(), color.green(), color.blue(), 0));
        // Draw the star and its copies across the edges so the tile wraps.
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                // Each copy is drawn at the origin after a translate, so save and restore keep the
                // offsets from adding up; copies wholly outside the image are clipped away.
                painter.save();
                painter.translate(x + dx * width, y + dy * height);
                painter.setPen(Qt::NoPen);
                painter.setBrush(glow);
                painter.drawEllipse(QPointF(0, 0), radius * 2.2, radius * 2.2);
                painter.restore();
            }
        }
    }
    return image;
}

QImage goldenWord(const QString &word, int width, int height, int scale)
{
    // Everything below is in 1x units; for Next, 93 x 39 at scale 2, the image is 186 x 78 pixels.
    QImage image(width * scale, height * scale, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in the 1x picture's units; the painter scales the outline itself,
    // so the 2x picture is the same word with finer edges.
    painter.scale(scale, scale);

    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(100);
    QPainterPath path;
    path.addText(0, 0, font, word);
    // Scale the word to fill the picture with a small margin.
    const QRectF bounds = path.boundingRect();
    const double margin = 3.0;
    // The smaller ratio keeps the word inside both margins, leaving spare room along the other
    // side.
    const double fit = qMin((width - 2 * margin) / bounds.width(), (height - 2 * margin) / bounds.height());
    QTransform transform;
    // Read from the last call back: the word's centre moves to the origin, is scaled by fit, then
    // moves to the picture's centre.
    transform.translate(width / 2.0, height / 2.0);
    transform.scale(fit, fit);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    path = transform.map(path);

    // Round the letters: stroke them with a round pen and merge the outline.
    QPainterPathStroker stroker;
    // The stroke adds 1.1 units around every edge and the pen below another 0.4, less than the
    // 3-unit margin, so the rounded word still fits.
    stroker.setWidth(2.2);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    // simplified merges the letters and their stroke into one outline, so the pen traces only the
    // outer edge, with no seams inside.
    const QPainterPath rounded = (path + stroker.createStroke(path)).simplified();

    QLinearGradient gold(0, 0, 0, height);
    gold.setColorAt(0.0, QColor(255, 240, 150));
    gold.setColorAt(0.45, QColor(250, 200, 40));
    gold.setColorAt(1.0, QColor(190, 125, 10));
    painter.setPen(QPen(QColor(120, 70, 0), 0.8));
    painter.setBrush(gold);
    painter.drawPath(rounded);
    return image;
}

} // namespace pictures
