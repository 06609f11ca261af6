/*
 * Converts layout measurements in twips into pixels for the primary screen's logical DPI and
 * applies them to widget geometry. The factor for each axis is the override when it is positive,
 * else 1440 divided by the DPI, with 96 dpi assumed when there is no screen or it reports none.
 * Every value is rounded to a whole pixel on its own, so a rectangle's width is not derived from
 * its rounded edges.
 */
#include "forms/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace forms {

namespace {

constexpr double TwipsPerInch = 1440.0;
constexpr double FallbackDpi = 96.0; // no screen yet: the common desktop value

// Zero or below means no override; the axes are pinned separately, so one can be pinned while the
// other follows the screen.
double overrideX = 0.0;
double overrideY = 0.0;

double screenDpi(bool horizontal)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return FallbackDpi;
    const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    return dpi > 0.0 ? dpi : FallbackDpi;
}

} // namespace

double TwipsPerPixelX()
{
    return overrideX > 0.0 ? overrideX : TwipsPerInch / screenDpi(true);
}

double TwipsPerPixelY()
{
    return overrideY > 0.0 ? overrideY : TwipsPerInch / screenDpi(false);
}

void setTwipsPerPixelOverride(double x, double y)
{
    overrideX = x;
    overrideY = y;
}

// With the default rounding mode, at 12 twips per pixel 30 twips give 2.5 and become 2, and 42
// twips give 3.5 and become 4. The factor functions here always return a positive value.
int twipsToPixels(int twips, double twipsPerPixel)
{
    // Halves round to even, as the tiled backgrounds' cells do.
    return static_cast<int>(std::nearbyint(twips / twipsPerPixel));
}

QRect pixelRect(const TwipRect &twips)
{
    const double x = TwipsPerPixelX();
    const double y = TwipsPerPixelY();
    return QRect(twipsToPixels(twips.left, x), twipsToPixels(twips.top, y),
                 twipsToPixels(twips.width, x), twipsToPixels(twips.height, y));
}

void placeControl(QWidget *control, const TwipRect &twips)
{
    control->setGeometry(pixelRect(twips));
}

void setClientSize(QWidget *window, int widthTwips, int heightTwips, bool fixed)
{
    // The factors are read at call time, so a later change of DPI or override does not resize the
    // window.
    const QSize size(twipsToPixels(widthTwips, TwipsPerPixelX()),
                     twipsToPixels(heightTwips, TwipsPerPixelY()));
    if (fixed)
        window->setFixedSize(size);
    else
        window->resize(size);
}

} // namespace forms
