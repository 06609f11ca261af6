/*
 * Converts the 32-bit colour values of the headers into QColors and back. A plain value is
 * unpacked byte by byte as 0x00BBGGRR. A value with the top bit set is routed by its low byte to
 * one of two places. systemColor maps it onto a role and group of the application's current
 * palette. designColor instead maps it to a fixed table of standard colours that ignores the
 * palette. valueFromColor reverses only the plain case and never yields a system value.
 */
#include "forms/colorvalue.h"

#include <QGuiApplication>
#include <QPalette>

#include <iterator>

namespace forms {

QColor colorFromValue(quint32 value)
{
    // Only the low byte picks the system colour, so 0x80000108 and 0x80000008 both give
    // WindowText.
    if (value & SystemColorFlag)
        return systemColor(value & 0xFFu);
    // Red sits in the low byte: the Yellow constant 0x0000FFFF gives red 255, green 255, blue 0.
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

quint32 valueFromColor(const QColor &color)
{
    // Converted to RGB first, so a colour held as HSV or CMYK still yields its red, green and blue
    // channels.
    const QColor rgb = color.toRgb();
    return quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16);
}

QColor systemColor(quint32 index)
{
    // Read on every call, so a palette change made after start-up shows in later results.
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case ScrollBar:
    case Menu:
    case ActiveBorder:
    case InactiveBorder:
    case ButtonFace:
        // The palette has fewer roles than there are system colours, so several share one; a menu
        // and a button face both get the active Button colour.
        return palette.color(QPalette::Active, QPalette::Button);
    case Desktop:
    case ApplicationWorkspace:
    case ButtonShadow:
        return palette.color(QPalette::Active, QPalette::Dark);
    case ActiveCaption:
    case Highlight:
        return palette.color(QPalette::Active, QPalette::Highlight);
    case InactiveCaption:
        // Inactive captions and their text read the Inactive colour group, so they differ from the
        // active ones only as far as the palette's groups differ.
        return palette.color(QPalette::Inactive, QPalette::Highlight);
    case WindowBackground:
        return palette.color(QPalette::Active, QPalette::Base);
    case WindowFrame:
    case DarkShadow3D:
        return palette.color(QPalette::Active, QPalette::Shadow);
    case MenuText:
    case WindowText:
        return palette.color(QPalette::Active, QPalette::WindowText);
    case CaptionText:
    case HighlightText:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    case InactiveCaptionText:
        return palette.color(QPalette::Inactive, QPalette::HighlightedText);
    case GrayText:
        return palette.color(QPalette::Disabled, QPalette::Text);
    case ButtonText:
        return palette.color(QPalette::Active, QPalette::ButtonText);
    case ButtonHighlight:
        return palette.color(QPalette::Active, QPalette::Light);
    case Light3D:
        return palette.color(QPalette::Active, QPalette::Midlight);
    case InfoText:
        return palette.color(QPalette::Active, QPalette::ToolTipText);
    case InfoBackground:
        return palette.color(QPalette::Active, QPalette::ToolTipBase);
    // Any number without a case, such as 200, gets the window colour.
    default:
        return palette.color(QPalette::Active, QPalette::Window);
    }
}

QColor designColor(quint32 value)
{
    if (!(value & SystemColorFlag))
        return colorFromValue(value);
    // The platform's standard scheme, as 0xRRGGBB.
    static constexpr QRgb Standard[] = {
        0xD4D0C8, // scroll bar
        0x3A6EA5, // desktop
        0x0A246A, // active caption
        0x808080, // inactive caption
        0xD4D0C8, // menu
        0xFFFFFF, // window background
        0x000000, // window frame
        0x000000, // menu text
        0x000000, // window text
        0xFFFFFF, // caption text
        0xD4D0C8, // active border
        0xD4D0C8, // inactive border
        0x808080, // application workspace
        0x0A246A, // highlight
        0xFFFFFF, // highlighted text
        0xD4D0C8, // button face
        0x808080, // button shadow
        0x808080, // grey text
        0x000000, // button text
        0xD4D0C8, // inactive caption text
        0xFFFFFF, // button highlight
        0x404040, // dark shadow
        0xD4D0C8, // light
        0x000000, // tooltip text
        0xFFFFE1, // tooltip background
    };
    // The table follows the SystemColor numbering, so the low byte indexes it directly:
    // 0x80000008, WindowText, reads entry 8, black.
    const quint32 index = value & 0xFFu;
    // Numbers past the table's 25 entries fall back to the window-background entry, white.
    if (index >= std::size(Standard))
        return QColor(Standard[WindowBackground]);
    return QColor(Standard[index]);
}

} // namespace forms
