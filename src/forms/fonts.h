#pragma once

#include <QFont>
#include <QString>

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

// A font by name and settings; never fails, whatever is installed.
QFont makeFont(const FontSpec &spec);

} // namespace forms
