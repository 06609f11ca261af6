#pragma once

#include <QString>

namespace forms {

// The folder of the program's own read-only files (the question bank, the
// default settings, the Tiles folder, the bundled character). Installed, it
// is the data folder that lies at a fixed place beside the program's bin
// folder (../share/parlenta); in the build tree, where there is no such
// folder, it is the program's own folder.
QString programFolder();

// The program folder for a program that lies in binaryFolder.
QString programFolderFor(const QString &binaryFolder);

// The folder of the modules the program loads: installed, the folder at a
// fixed place beside the bin folder (../lib/<multiarch triplet>/parlenta); in
// the build tree, the program's own folder.
QString moduleFolder();

// The module folder for a program that lies in binaryFolder.
QString moduleFolderFor(const QString &binaryFolder);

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
