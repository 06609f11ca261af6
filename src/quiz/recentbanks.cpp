/*
 * Keeps the recent-bank list in memory and moves it to and from banks.ini. Reading accepts a
 * missing file and tidies what it finds; writing builds the file in a scratch folder, then swaps
 * its bytes in through QSaveFile.
 */
#include "quiz/recentbanks.h"

#include "binary/regularfile.h"
#include "forms/userfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

const char FileName[] = "banks.ini";
const char RecentKey[] = "Banks/Recent";
const char LastKey[] = "Banks/Last";
// A handful of paths.
const binary::FileKind BanksFile{QStringLiteral("settings file"), 64 * 1024};

QString banksPath()
{
    return QDir(forms::userSettingsFolder()).filePath(QLatin1String(FileName));
}

} // namespace

void RecentBanks::opened(const QString &path)
{
    // Removing before prepending moves a path already listed to the front instead of doubling it:
    // [a, b, c] opening b gives [b, a, c]. A sixth entry pushes out the oldest.
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > MaxCount)
        recent.removeLast();
    last = path;
}

void RecentBanks::forget(const QString &path)
{
    recent.removeAll(path);
    // The last bank is cleared only when it is the one forgotten.
    if (last == path)
        last.clear();
}

binary::ErrorOr<RecentBanks> readRecentBanks()
{
    const QString path = banksPath();
    // No file yet means an empty list and an empty last, so the program's own bank opens.
    if (!QFileInfo::exists(path))
        return RecentBanks{};
    TRY_ASSIGN(const QVariantList values,
               binary::readSettingsValues(path, BanksFile, {QLatin1String(RecentKey), QLatin1String(LastKey)}));
    RecentBanks banks;
    // Values come back in the order of the keys asked for. Empty paths, repeats and anything past
    // MaxCount are dropped, keeping first occurrences, so a hand-edited file still yields at most
    // five.
    for (const QString &bank : values.at(0).toStringList()) {
        if (!bank.isEmpty() && !banks.recent.contains(bank) && banks.recent.size() < RecentBanks::MaxCount)
            banks.recent.append(bank);
    }
    banks.last = values.at(1).toString();
    return banks;
}

binary::ErrorOr<void> writeRecentBanks(const RecentBanks &banks)
{
    const QString path = banksPath();
    const auto failure = [&path](const QString &why) {
        return binary::Error(QObject::tr("Cannot save the list of recent question banks in %1: %2")
                                 .arg(QDir::toNativeSeparators(path), why));
    };
    // QSettings writes a fresh file of its own; its bytes then replace
    // banks.ini through QSaveFile, so the real file is never read by name.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return failure(scratch.errorString());
    const QString freshPath = scratch.filePath(QLatin1String(FileName));
    {
        QSettings settings(freshPath, QSettings::IniFormat);
        settings.setValue(QLatin1String(RecentKey), banks.recent);
        settings.setValue(QLatin1String(LastKey), banks.last);
        // The status is checked after sync, since writing happens there.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return failure(QObject::tr("the settings could not be written"));
    }
    QFile fresh(freshPath);
    if (!fresh.open(QIODevice::ReadOnly))
        return failure(fresh.errorString());
    const QByteArray bytes = fresh.readAll();

    // QSaveFile makes no folders, so the settings folder is made first.
    if (!QDir().mkpath(forms::userSettingsFolder()))
        return failure(QObject::tr("the folder cannot be made"));
    QSaveFile file(path);
    // Any failing step leaves banks.ini as it was, because QSaveFile replaces the file only on
    // commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return failure(file.errorString());
    return {};
}
