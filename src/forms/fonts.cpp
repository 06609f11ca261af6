#include "forms/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <array>
#include <utility>

namespace forms {

namespace {

// Windows fonts that the program's layouts name, and the metric-compatible
// families that Linux distributions ship in their place.
constexpr std::array<std::pair<const char *, const char *>, 5> Substitutes{{
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
}};

} // namespace

QString installedFamily(const QString &name)
{
    if (!name.isEmpty() && QFontDatabase::hasFamily(name))
        return name;
    for (const auto &[windowsName, substitute] : Substitutes) {
        if (name.compare(QLatin1String(windowsName), Qt::CaseInsensitive) == 0
            && QFontDatabase::hasFamily(QLatin1String(substitute)))
            return QLatin1String(substitute);
    }
    return QGuiApplication::font().family();
}

QFont makeFont(const FontSpec &spec)
{
    QFont font(installedFamily(spec.name));
    if (spec.points > 0)
        font.setPointSizeF(spec.points);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    return font;
}

} // namespace forms
