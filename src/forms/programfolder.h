#pragma once

#include <QString>

namespace forms {

// The folder the program lies in; every file it reads lies there too.
QString programFolder();

// Tests point the program at a folder of their own. Empty restores the real one.
void setProgramFolderOverride(const QString &folder);

// Joins a folder with a Windows-style relative path such as "\tiles\1.jpg".
// Separators are translated, and on case-sensitive file systems each name is
// matched without regard to letter case, so "\tiles\1.jpg" and "\Tiles\1.jpg"
// name the same file. Names that match nothing are kept as written.
QString joinWindowsPath(const QString &folder, const QString &relativePath);

// joinWindowsPath(programFolder(), relativePath).
QString programPath(const QString &relativePath);

} // namespace forms
