#pragma once

#include <QRect>

class QWidget;

namespace forms {

// Window layouts are written in twips (1/1440 inch). The screen's logical DPI
// decides how many twips make one pixel: 15 at 96 dpi, 12 at 120 dpi.
double TwipsPerPixelX();
double TwipsPerPixelY();

// For tests and unusual screens: pin the factors instead of asking the screen.
// Zero returns to the screen's own values.
void setTwipsPerPixelOverride(double x, double y);

int twipsToPixels(int twips, double twipsPerPixel);

struct TwipRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A rectangle in twips as pixels on this screen.
QRect pixelRect(const TwipRect &twips);

// Places a control at a rectangle in twips, relative to its parent: the
// window's client area or the frame that holds it.
void placeControl(QWidget *control, const TwipRect &twips);

// Gives a window a client area of the given size in twips.
void setClientSize(QWidget *window, int widthTwips, int heightTwips, bool fixed);

} // namespace forms
