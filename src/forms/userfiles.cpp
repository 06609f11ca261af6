#include "forms/userfiles.h"

#include "forms/programfolder.h"

#include "binary/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace forms {

namespace {

const char FolderName[] = "parlenta";
// A settings file holds a few lines.
const binary::FileKind SettingsFile{QStringLiteral("settings file"), 1024 * 1024};

// Reads key from the settings file at path. A problem names the file.
Setting readFrom(const QString &path, const QString &key, bool mustExist)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        if (!mustExist)
            return {};
        return {{}, QObject::tr("The settings file %1 does not exist.").arg(QDir::toNativeSeparators(path))};
    }
    // QSettings opens whatever it is given, a named pipe too (and then waits
    // for a writer for good), so it is given only a file of a sane size.
    if (const binary::ErrorOr<void> checked = binary::checkRegularFile(path, SettingsFile); !checked)
        return {{}, checked.errorMessage()};
    // QSettings reads an unreadable file as an empty one; say so instead.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return {{}, QObject::tr("The settings file %1 cannot be read.").arg(QDir::toNativeSeparators(path))};
    probe.close();
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return {{}, QObject::tr("The settings file %1 is not a valid settings file.").arg(QDir::toNativeSeparators(path))};
    return {settings.value(key), {}};
}

} // namespace

QString userSettingsFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QLatin1String(FolderName));
}

QString userDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QLatin1String(FolderName));
}

QString userOrProgramPath(const QString &fileName)
{
    const QString own = joinWindowsPath(userDataFolder(), fileName);
    if (QFileInfo(own).isFile())
        return own;
    return programPath(fileName);
}

Setting readSetting(const QString &fileName, const QString &key)
{
    const Setting own = readFrom(joinWindowsPath(userSettingsFolder(), fileName), key, false);
    if (own.value.isValid())
        return own;
    Setting shipped = readFrom(programPath(fileName), key, true);
    // A broken file of the user's own is named even when the defaults answer.
    if (shipped.problem.isEmpty())
        shipped.problem = own.problem;
    else if (!own.problem.isEmpty())
        shipped.problem = own.problem + u'\n' + shipped.problem;
    return shipped;
}

} // namespace forms
