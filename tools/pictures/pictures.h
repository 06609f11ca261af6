#pragma once

#include <QString>

namespace pictures {

// The pictures built into the program (logo, star field, icon, pointers, the
// word buttons), written as PNG files into dir.
void writeResourcePictures(const QString &dir);

} // namespace pictures
