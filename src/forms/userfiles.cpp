#include "forms/userfiles.h"

#include "forms/programfolder.h"

#include "binary/regularfile.h"

#include <QDir>
#include <QFileInfo>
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
    const binary::ErrorOr<QVariant> value = binary::readSettingsValue(path, SettingsFile, key);
    if (!value)
        return {{}, value.errorMessage()};
    return {value.value(), {}};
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
