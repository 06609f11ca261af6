#pragma once

#include <QColor>
#include <QtGlobal>

namespace forms {

// Colours are stored as 32-bit values laid out 0x00BBGGRR. Values from
// 0x80000000 up name a system colour by the number in their low byte.
constexpr quint32 SystemColorFlag = 0x80000000u;

enum SystemColor : quint32 {
    ScrollBar = 0,
    Desktop = 1,
    ActiveCaption = 2,
    InactiveCaption = 3,
    Menu = 4,
    WindowBackground = 5,
    WindowFrame = 6,
    MenuText = 7,
    WindowText = 8,
    CaptionText = 9,
    ActiveBorder = 10,
    InactiveBorder = 11,
    ApplicationWorkspace = 12,
    Highlight = 13,
    HighlightText = 14,
    ButtonFace = 15,
    ButtonShadow = 16,
    GrayText = 17,
    ButtonText = 18,
    InactiveCaptionText = 19,
    ButtonHighlight = 20,
    DarkShadow3D = 21,
    Light3D = 22,
    InfoText = 23,
    InfoBackground = 24,
};

// A system colour's value: 0x80000000 plus its number.
constexpr quint32 systemColorValue(SystemColor color)
{
    return SystemColorFlag | quint32(color);
}

// Plain colours the windows use, as colour values.
namespace colors {
constexpr quint32 Black = 0x00000000;
constexpr quint32 White = 0x00FFFFFF;
constexpr quint32 Red = 0x000000FF;
constexpr quint32 Green = 0x0000FF00;
constexpr quint32 Yellow = 0x0000FFFF;
} // namespace colors

// The colour a value stands for; system colours come from the application's
// current palette.
QColor colorFromValue(quint32 value);

// The 0x00BBGGRR value of a colour (alpha is dropped).
quint32 valueFromColor(const QColor &color);

QColor systemColor(quint32 index);

// The colour a window's own design gives a control. The windows were drawn
// for the standard colours of the platform they come from, and their designs
// set a fixed colour beside a system one (white text on the window-frame
// colour, green on the menu-text colour); read from a dark or high-contrast
// desktop the system half would leave the text unreadable. So a design's
// system colours keep those standard values whatever the desktop's scheme,
// and such a control reads the same everywhere. Controls the design gives no
// colour follow the desktop in both their colours.
QColor designColor(quint32 value);

} // namespace forms
