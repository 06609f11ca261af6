#include "forms/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QSet>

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
    // Each question about a family that is not installed walks fontconfig's
    // substitution rules, which costs more than building the terms window,
    // and the windows ask about the same few names again and again. The
    // fallback is not kept: it follows the application's font.
    static QHash<QString, QString> found;
    if (const auto known = found.constFind(name); known != found.constEnd())
        return *known;
    if (!name.isEmpty() && QFontDatabase::hasFamily(name)) {
        found.insert(name, name);
        return name;
    }
    for (const auto &[windowsName, substitute] : Substitutes) {
        if (name.compare(QLatin1String(windowsName), Qt::CaseInsensitive) == 0
            && QFontDatabase::hasFamily(QLatin1String(substitute))) {
            found.insert(name, QLatin1String(substitute));
            return QLatin1String(substitute);
        }
    }
    return QGuiApplication::font().family();
}

QStringList screenFontFamilies()
{
    // The font configuration's generic names ("Sans Serif", "Monospace")
    // stand for whichever real font it prefers; they are not fonts to pick.
    const auto generic = [](const QString &family) {
        QString name = family.toLower();
        name.remove(QLatin1Char(' '));
        name.remove(QLatin1Char('-'));
        return name == QLatin1String("sansserif") || name == QLatin1String("sans") || name == QLatin1String("serif")
            || name == QLatin1String("monospace") || name == QLatin1String("mono");
    };
    QStringList families = plainFontFamilies(QFontDatabase::families());
    families.removeIf(generic);
    return families;
}

QStringList plainFontFamilies(const QStringList &fromDatabase)
{
    QStringList families;
    QSet<QString> seen;
    for (QString family : fromDatabase) {
        // Qt tells makers apart with a bracketed foundry after the name.
        if (family.endsWith(QLatin1Char(']'))) {
            const qsizetype open = family.lastIndexOf(QStringLiteral(" ["));
            if (open > 0)
                family.truncate(open);
        }
        if (!seen.contains(family)) {
            seen.insert(family);
            families.append(family);
        }
    }
    return families;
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
