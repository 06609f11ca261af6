#pragma once

#include <QString>

namespace pictures {

// The pictures built into the program (logo, star field, icon, pointers, the
// word buttons), written as PNG files into dir.
void writeResourcePictures(const QString &dir);

// The program's icon for desktop menus, "icon-N.png" for every size N that
// icon themes look for (16 to 256 pixels).
void writeDesktopIcons(const QString &dir);

inline constexpr int TileCount = 28;

// The background tiles "1.jpg" to "28.jpg" of the program's Tiles folder.
void writeTilePictures(const QString &dir);

// The pictures built into the appearance windows: the tile chooser's
// thumbnails ("thumbnails/1.jpg" to "thumbnails/28.jpg", 100 x 100 pixels)
// and the fonts window's blue mottled backdrop ("bluemottle.png").
void writeAppearancePictures(const QString &dir);

} // namespace pictures
