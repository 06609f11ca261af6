#pragma once

// The files a quiz window reads from its program folder, beside a bank the
// test writes itself: the settings with the bank's password, tiles 1 and 3,
// and a small character in msagent/chars.
#include "acstestcharacter.h"

#include "acs/acswriter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>

namespace quiztest {

// Returns the character file's path, or an empty string when a file could
// not be written.
inline QString writeProgramFiles(const QDir &folder, const QByteArray &password, int tileSize)
{
    QFile settings(folder.filePath(QStringLiteral("parlenta.ini")));
    if (!settings.open(QIODevice::WriteOnly))
        return {};
    settings.write(QByteArray("[Bank]\nPassword=") + password + "\n");
    settings.close();

    if (!folder.mkpath(QStringLiteral("Tiles")))
        return {};
    QImage tile(tileSize, tileSize, QImage::Format_RGB32);
    tile.fill(Qt::darkCyan);
    if (!tile.save(folder.filePath(QStringLiteral("Tiles/1.jpg")), "JPG"))
        return {};
    tile.fill(Qt::red);
    if (!tile.save(folder.filePath(QStringLiteral("Tiles/3.jpg")), "JPG"))
        return {};

    if (!folder.mkpath(QStringLiteral("msagent/chars")))
        return {};
    const QString characterPath = folder.filePath(QStringLiteral("msagent/chars/test.acs"));
    if (!acs::saveCharacter(acstest::makeCharacter(), characterPath).hasValue())
        return {};
    return characterPath;
}

} // namespace quiztest
