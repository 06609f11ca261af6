#include "forms/colorvalue.h"

#include <QGuiApplication>
#include <QPalette>

namespace forms {

QColor colorFromValue(quint32 value)
{
    if (value & SystemColorFlag)
        return systemColor(value & 0xFFu);
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

quint32 valueFromColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16);
}

QColor systemColor(quint32 index)
{
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case ScrollBar:
    case Menu:
    case ActiveBorder:
    case InactiveBorder:
    case ButtonFace:
        return palette.color(QPalette::Active, QPalette::Button);
    case Desktop:
    case ApplicationWorkspace:
    case ButtonShadow:
        return palette.color(QPalette::Active, QPalette::Dark);
    case ActiveCaption:
    case Highlight:
        return palette.color(QPalette::Active, QPalette::Highlight);
    case InactiveCaption:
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
    default:
        return palette.color(QPalette::Active, QPalette::Window);
    }
}

} // namespace forms
