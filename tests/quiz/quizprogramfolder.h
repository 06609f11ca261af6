#pragma once

// The files a quiz window reads from its program folder, beside a bank the
// test writes itself: the settings with the bank's password, tiles 1 and 3,
// and a small character in msagent/chars; and the sections of such a bank.
#include "acstestcharacter.h"

#include "acs/acswriter.h"
#include "jet/jet4writer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>

namespace quiztest {

inline constexpr char Password[] = "Lumacore-1.8!";

// A section table of 'rows' questions, "FlashA question 1" and so on.
inline jet::TableDefinition section(const QString &name, int rows)
{
    jet::TableDefinition table;
    table.name = name;
    table.columns = {{QStringLiteral("ID"), jet::ColumnType::LongInteger},
                     {QStringLiteral("Question"), jet::ColumnType::Memo},
                     {QStringLiteral("Answer"), jet::ColumnType::Memo}};
    for (int id = 1; id <= rows; ++id)
        table.rows.append({id, QStringLiteral("%1 question %2").arg(name).arg(id),
                           QStringLiteral("%1 answer %2").arg(name).arg(id)});
    return table;
}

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
