/*
 * Works out the program folder, once per run unless tests set an override. It joins Windows-style
 * relative paths onto a folder by looking up each name on disk without regard to case.
 */
#include "forms/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace forms {

namespace {
QString &folderOverride()
{
    static QString folder;
    return folder;
}

// The entry of dir whose name equals name ignoring case; exact matches win.
QString matchEntry(const QDir &dir, const QString &name)
{
    // An exact name that exists skips the listing. Otherwise the first entry equal to the name
    // ignoring case wins, so "1.jpg" finds "1.JPG".
    if (QFileInfo::exists(dir.filePath(name)))
        return name;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                              | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name;
}

// The installed folder at relativePath from binaryFolder when it exists; the
// build tree has none and keeps everything beside the program.
QString installedFolderOr(const QString &binaryFolder, const char *relativePath)
{
    const QString installed = QDir::cleanPath(QDir(binaryFolder).filePath(QLatin1String(relativePath)));
    if (QFileInfo(installed).isDir())
        return installed;
    return binaryFolder;
}

} // namespace

QString programFolderFor(const QString &binaryFolder)
{
    return installedFolderOr(binaryFolder, PARLENTA_DATA_FROM_BIN);
}

QString programFolder()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    // Cached after the first call. The override is checked before the cache on each call, so
    // setting or clearing it takes effect at once.
    static const QString folder = programFolderFor(QCoreApplication::applicationDirPath());
    return folder;
}

void setProgramFolderOverride(const QString &folder)
{
    folderOverride() = folder;
}

QString joinWindowsPath(const QString &folder, const QString &relativePath)
{
    QString path = folder;
    // Backslashes become slashes and empty parts are dropped, so "\tiles\1.jpg" gives the parts
    // "tiles" and "1.jpg".
    const QStringList parts = QString(relativePath).replace(QLatin1Char('\\'), QLatin1Char('/'))
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        // ".." is kept as written, and cleanPath folds it away at the end.
        const QString name = part == QLatin1String("..") ? part : matchEntry(QDir(path), part);
        path = QDir(path).filePath(name);
    }
    return QDir::cleanPath(path);
}

QString programPath(const QString &relativePath)
{
    return joinWindowsPath(programFolder(), relativePath);
}

} // namespace forms
