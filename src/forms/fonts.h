#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace forms {

struct FontSpec
{
    QString name;
    double points = 8.25;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// The installed family that stands in for a font name: the name itself when
// it is installed, else a metric-compatible substitute ("MS Sans Serif" and
// "Arial" become Liberation Sans), else the application's default family.
QString installedFamily(const QString &name);

// The families the screen offers, each once and by its plain name: a family
// that several foundries make is listed as "C059", not "C059 [urw]" and
// "C059 [UKWN]". In the font database's order.
QStringList screenFontFamilies();
// The same cleaning for any list of family names.
QStringList plainFontFamilies(const QStringList &families);

// A font by name and settings; never fails, whatever is installed.
QFont makeFont(const FontSpec &spec);

} // namespace forms
