/*
 * Renders an owl character from an OwlPose into a transparent image of fixed size. paintOwl sets
 * up one transform that anchors scale, squash, tilt and lift at the point between the feet. It
 * then draws from back to front, so later shapes cover earlier ones: both wings, the body with its
 * tufts, feet, belly, mask and cheeks, each eye, and the beak. After that it drops back to a plain
 * horizontal margin, so the sleep letters and sparkles keep their own size and stay upright. The
 * helpers share only the file's colour and position constants and the painter, and each one sets
 * its own pen and brush before drawing.
 */
#include "owlpainter.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QColor Outline(0x1d, 0x3f, 0x57);
const QColor Feathers(0x3e, 0x93, 0xbd);
const QColor FeathersLight(0x62, 0xb0, 0xd6);
const QColor WingColor(0x2f, 0x7a, 0xa3);
const QColor Belly(0xf8, 0xeb, 0xcf);
const QColor BellyMark(0xe3, 0xc9, 0x9c);
const QColor Mask(0xcf, 0xec, 0xf7);
const QColor EyeWhite(0xff, 0xff, 0xff);
const QColor Pupil(0x22, 0x2b, 0x38);
const QColor Iris(0x7a, 0x52, 0x2e);
const QColor BeakColor(0xf5, 0xa6, 0x2d);
const QColor BeakDark(0xc9, 0x73, 0x12);
const QColor MouthInside(0x6b, 0x1f, 0x2a);
const QColor Tongue(0xe8, 0x6f, 0x7a);
const QColor Blush(0xf3, 0x9b, 0xa6);
const QColor FeetColor(0xf0, 0x9a, 0x2a);
const QColor SleepColor(0x2b, 0x4f, 0xa0);

// These positions are in the 128-wide drawing frame before Margin is added; the eyes sit 19 units
// either side of x 64, so the face is symmetric about the centre line.
constexpr QPointF LeftEye(45, 64);
constexpr QPointF RightEye(83, 64);
constexpr double EyeRadius = 16.5;
constexpr QPointF BeakTip(64, 80);

QPen outlinePen(double width = 2.4)
{
    QPen pen(Outline, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The painter is moved to the shoulder so that rotate turns the wing about that point, and s
// mirrors every x so one path serves both sides. The rotation sign is flipped for the right wing,
// so a positive raised angle swings both wings outward and up. save and restore keep this
// translation and rotation away from the body drawn next, which also covers the wings' inner
// edges.
void drawWing(QPainter &p, bool left, double raised)
{
    p.save();
    const QPointF shoulder = left ? QPointF(26, 76) : QPointF(102, 76);
    p.translate(shoulder);
    p.rotate(left ? raised : -raised);
    QPainterPath wing;
    const double s = left ? -1 : 1;
    wing.moveTo(0, -6);
    wing.cubicTo(s * 14, -2, s * 16, 22, s * 6, 40);
    wing.cubicTo(s * 2, 44, s * -4, 36, s * -5, 24);
    wing.cubicTo(s * -6, 10, s * -4, -4, 0, -6);
    p.setPen(outlinePen());
    p.setBrush(WingColor);
    p.drawPath(wing);
    // Two feather lines give the wing its texture.
    p.setPen(QPen(Outline.lighter(150), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(s * 3, 14), QPointF(s * 7, 30));
    p.drawLine(QPointF(s * -1, 18), QPointF(s * 2, 34));
    p.restore();
}

// Draws the parts that do not move with the pose. Tufts and feet come first so that the body
// covers their inner ends, and belly, mask and cheeks go on top of the body.
void drawBody(QPainter &p)
{
    // Ear tufts behind the head.
    p.setPen(outlinePen());
    p.setBrush(Feathers);
    QPainterPath tufts;
    tufts.moveTo(24, 50);
    tufts.quadTo(20, 30, 16, 20);
    tufts.quadTo(34, 26, 46, 38);
    tufts.closeSubpath();
    tufts.moveTo(104, 50);
    tufts.quadTo(108, 30, 112, 20);
    tufts.quadTo(94, 26, 82, 38);
    tufts.closeSubpath();
    p.drawPath(tufts);

    // Feet peek out below.
    p.setBrush(FeetColor);
    p.setPen(outlinePen(2.0));
    // The same foot path is shifted to x 50 or 78, 14 units either side of the centre. Its two
    // lower curves dip toward y 131 and meet at y 128, which gives two toes.
    for (double x : {50.0, 78.0}) {
        QPainterPath foot;
        foot.moveTo(x - 9, 128);
        foot.quadTo(x - 8, 121, x, 121);
        foot.quadTo(x + 8, 121, x + 9, 128);
        foot.quadTo(x + 4, 131, x, 128);
        foot.quadTo(x - 4, 131, x - 9, 128);
        p.drawPath(foot);
    }

    // The round body.
    QPainterPath body;
    body.moveTo(64, 30);
    body.cubicTo(98, 30, 112, 56, 112, 84);
    body.cubicTo(112, 112, 92, 126, 64, 126);
    body.cubicTo(36, 126, 16, 112, 16, 84);
    body.cubicTo(16, 56, 30, 30, 64, 30);
    // The gradient runs from the body's top at y 30 to its bottom at y 126, so stop 0.55 falls
    // near y 83, about where the body is widest.
    QLinearGradient shade(0, 30, 0, 126);
    shade.setColorAt(0, FeathersLight);
    shade.setColorAt(0.55, Feathers);
    shade.setColorAt(1, Feathers.darker(112));
    p.setPen(outlinePen());
    p.setBrush(shade);
    p.drawPath(body);

    // Belly with a few scalloped feathers.
    p.setPen(Qt::NoPen);
    p.setBrush(Belly);
    p.drawEllipse(QPointF(64, 100), 30, 24);
    p.setPen(QPen(BellyMark, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree. Each arc starts at 200 degrees and sweeps 140
    // to 340, passing the bottom of its 8 by 6 box, so it draws a small U.
    for (const QPointF &c : {QPointF(54, 96), QPointF(64, 96), QPointF(74, 96), QPointF(59, 106),
                             QPointF(69, 106), QPointF(64, 115)})
        p.drawArc(QRectF(c.x() - 4, c.y() - 3, 8, 6), 200 * 16, 140 * 16);

    // The pale face mask round both eyes.
    QPainterPath mask;
    mask.addEllipse(LeftEye, 22, 21);
    mask.addEllipse(RightEye, 22, 21);
    // The eye centres are 38 apart with radius 22, so the ellipses overlap. Winding fill plus
    // simplified() merges them into one outline, so the pen does not trace the inner arcs.
    mask.setFillRule(Qt::WindingFill);
    p.setPen(QPen(Outline.lighter(130), 1.4));
    p.setBrush(Mask);
    p.drawPath(mask.simplified());

    // Cheeks.
    p.setPen(Qt::NoPen);
    p.setBrush(Blush);
    p.drawEllipse(QPointF(30, 84), 5.5, 3.5);
    p.drawEllipse(QPointF(98, 84), 5.5, 3.5);
}

// happyEyes returns early with a single arc from 20 to 160 degrees, the upper part of its box, so
// look and lid have no effect in that case.
void drawEye(QPainter &p, const QPointF &centre, const OwlPose &pose)
{
    if (pose.happyEyes) {
        p.setPen(QPen(Outline, 3.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(centre.x() - 10, centre.y() - 6, 20, 16), 20 * 16, 140 * 16);
        return;
    }
    p.setPen(outlinePen(2.2));
    p.setBrush(EyeWhite);
    p.drawEllipse(centre, EyeRadius, EyeRadius);

    // For lookX and lookY within -1..1, the iris moves up to 6.5 units across and 5.5 down. With
    // radius 10, its edge then reaches at most 16.5 units sideways, exactly EyeRadius.
    const QPointF look(pose.lookX * 6.5, pose.lookY * 5.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Iris);
    p.drawEllipse(centre + look, 10, 10);
    p.setBrush(Pupil);
    p.drawEllipse(centre + look, 6.5, 6.5);
    // Both highlights carry the look offset, so they stay in the same place on the pupil.
    p.setBrush(Qt::white);
    p.drawEllipse(centre + look + QPointF(-3.2, -3.4), 2.6, 2.6);
    p.drawEllipse(centre + look + QPointF(3.0, 2.8), 1.2, 1.2);

    if (pose.lid > 0.01) {
        // The lid comes down over the eye, in the body's colour, with lashes.
        p.save();
        QPainterPath eye;
        eye.addEllipse(centre, EyeRadius + 0.6, EyeRadius + 0.6);
        p.setClipPath(eye);
        // edge is the lid's lower border. Lid 0 puts it at the eye's top (y 47.5 for eyes at y
        // 64), 0.5 at the centre and 1 at y 80.5. The rect fills from 20 above the centre down to
        // edge and is clipped to the slightly enlarged eye circle.
        const double edge = centre.y() - EyeRadius + pose.lid * 2 * EyeRadius;
        p.setPen(Qt::NoPen);
        p.setBrush(FeathersLight);
        p.drawRect(QRectF(centre.x() - 20, centre.y() - 20, 40, edge - (centre.y() - 20)));
        p.restore();
        // restore removes the clip before the outline is drawn again, because the lid fill covered
        // the top of the first outline.
        p.setPen(outlinePen(2.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, EyeRadius, EyeRadius);
        // half is half the chord of the eye circle at height edge, by Pythagoras; lid 0.5 puts
        // edge at the centre, so half is 16.5 and the lash line spans the whole eye. max(0, ...)
        // keeps sqrt away from a negative when edge lies on or past the rim.
        const double half = std::sqrt(std::max(0.0, EyeRadius * EyeRadius
                                                        - (edge - centre.y()) * (edge - centre.y())));
        p.setPen(QPen(Outline, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(centre.x() - half, edge), QPointF(centre.x() + half, edge));
    }
}

// Closed and Smile share one beak shape, and Smile adds an arc beneath it; every other value draws
// an open mouth sized by the switch.
void drawBeak(QPainter &p, Beak beak)
{
    p.setPen(outlinePen(1.8));
    if (beak == Beak::Closed || beak == Beak::Smile) {
        QPainterPath closed;
        closed.moveTo(BeakTip.x() - 7, BeakTip.y() - 3);
        closed.quadTo(BeakTip.x(), BeakTip.y() - 6, BeakTip.x() + 7, BeakTip.y() - 3);
        closed.quadTo(BeakTip.x() + 3, BeakTip.y() + 6, BeakTip.x(), BeakTip.y() + 10);
        closed.quadTo(BeakTip.x() - 3, BeakTip.y() + 6, BeakTip.x() - 7, BeakTip.y() - 3);
        p.setBrush(BeakColor);
        p.drawPath(closed);
        if (beak == Beak::Smile) {
            p.setPen(QPen(Outline, 1.8, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(BeakTip.x() - 9, BeakTip.y() + 2, 18, 10), 200 * 16, 140 * 16);
        }
        return;
    }
    // Open: the mouth's width and height for each shape.
    double w = 12, h = 4;
    switch (beak) {
    case Beak::Wide1: w = 12; h = 3; break;
    case Beak::Wide2: w = 13; h = 5.5; break;
    case Beak::Wide3: w = 14; h = 8; break;
    case Beak::Wide4: w = 15; h = 10.5; break;
    case Beak::Medium: w = 10; h = 7; break;
    case Beak::Narrow: w = 6.5; h = 6.5; break;
    default: break;
    }
    const double top = BeakTip.y() + 1;
    // Inside of the mouth.
    p.setBrush(MouthInside);
    // The mouth is built up from the bottom: the dark inside oval, h + 3 tall, then the tongue,
    // the lower beak, and the upper beak last, which covers the top of the opening.
    p.drawEllipse(QRectF(BeakTip.x() - w / 2, top, w, h + 3));
    // Only openings taller than 6 show a tongue, so Wide3, Wide4, Medium and Narrow get one and
    // Wide1 and Wide2 do not. The pen is switched off for the tongue and put back for the lower
    // beak.
    if (h > 6) {
        p.setPen(Qt::NoPen);
        p.setBrush(Tongue);
        p.drawEllipse(QRectF(BeakTip.x() - w / 4, top + h - 1, w / 2, 3.5));
        p.setPen(outlinePen(1.8));
    }
    // Lower beak below the opening.
    QPainterPath lower;
    // The lower beak starts just below the opening at top + h + 1. For Wide4, top is 81 and h is
    // 10.5, so it starts at y 92.5 and its curve is pulled toward y 99.5.
    lower.moveTo(BeakTip.x() - w / 2 + 1, top + h + 1);
    lower.quadTo(BeakTip.x(), top + h + 8, BeakTip.x() + w / 2 - 1, top + h + 1);
    lower.quadTo(BeakTip.x(), top + h + 3, BeakTip.x() - w / 2 + 1, top + h + 1);
    p.setBrush(BeakDark);
    p.drawPath(lower);
    // Upper beak above it.
    QPainterPath upper;
    upper.moveTo(BeakTip.x() - 7, BeakTip.y() - 4);
    upper.quadTo(BeakTip.x(), BeakTip.y() - 7, BeakTip.x() + 7, BeakTip.y() - 4);
    upper.quadTo(BeakTip.x() + 4, BeakTip.y() + 3, BeakTip.x(), BeakTip.y() + 5);
    upper.quadTo(BeakTip.x() - 4, BeakTip.y() + 3, BeakTip.x() - 7, BeakTip.y() - 4);
    p.setBrush(BeakColor);
    p.drawPath(upper);
}

// Each letter is 2 units larger and sits 5 right and 15 up from the one before: the first is 7
// units at (112, 40), the second 9 units at (117, 25). The three strokes form a z.
void drawSleep(QPainter &p, int count)
{
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < count; ++i) {
        const double size = 7 + 2 * i;
        const QPointF at(112 + 5 * i, 40 - 15 * i);
        QPainterPath z;
        z.moveTo(at);
        z.lineTo(at + QPointF(size, 0));
        z.lineTo(at + QPointF(0, size));
        z.lineTo(at + QPointF(size, size));
        // A white rim keeps them readable over her feathers.
        p.setPen(QPen(Qt::white, 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The wide white stroke is drawn first and the thinner coloured one over it on the same
        // path, which leaves a white border.
        p.drawPath(z);
        p.setPen(QPen(SleepColor, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(z);
    }
}

void drawSparkle(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xd5, 0x4f));
    // Each star is four quadratic curves whose control point is the centre, which pulls the sides
    // inward into a four-pointed shape 14 units across.
    for (const QPointF &c : {QPointF(14, 36), QPointF(114, 52), QPointF(22, 108)}) {
        QPainterPath star;
        star.moveTo(c + QPointF(0, -7));
        star.quadTo(c, c + QPointF(7, 0));
        star.quadTo(c, c + QPointF(0, 7));
        star.quadTo(c, c + QPointF(-7, 0));
        star.quadTo(c, c + QPointF(0, -7));
        p.drawPath(star);
    }
}

} // namespace

// The drawing is made for a 128 pixel wide frame and centred in the wider one.
constexpr double Margin = (OwlWidth - 128) / 2.0;

// The box is fixed in image pixels and does not follow scale, tilt, lift or squash. With Margin
// 14, from OwlWidth 156, it spans x 62 to 94 and y 68 to 102.
QRect beakBox()
{
    return QRect(48 + int(Margin), 68, 32, 34);
}

QImage paintOwl(const OwlPose &pose)
{
    QImage image(OwlWidth, OwlHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // A scale at or below 0.02 returns the fully transparent image without creating a painter.
    if (pose.scale <= 0.02)
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(Margin, 0);
    // Everything grows and squashes from the point between the feet.
    p.translate(64, 130 - pose.lift);
    p.rotate(pose.tilt);
    p.scale(pose.scale * (1 + pose.squash * 0.5), pose.scale * (1 - pose.squash));
    p.translate(-64, -130);

    drawWing(p, true, pose.leftWing);
    drawWing(p, false, pose.rightWing);
    drawBody(p);
    drawEye(p, LeftEye, pose);
    drawEye(p, RightEye, pose);
    drawBeak(p, pose.beak);
    // Dropping the pose transform keeps the sleep letters and sparkles at their own size and
    // position; only the margin is restored.
    p.resetTransform();
    p.translate(Margin, 0);
    if (pose.sleepZ > 0)
        drawSleep(p, pose.sleepZ);
    if (pose.sparkle)
        drawSparkle(p);
    return image;
}
