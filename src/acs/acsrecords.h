#pragma once

// The small records both kinds of character file share: GUIDs, colours,
// flags, texts, the voice and balloon blocks and the palette. Agent 2.0 files
// end their texts with a zero and may follow the voice with its language
// block; Agent 1.5 files do neither. Everything else is read the same way.

#include "acs/acserror.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>

namespace binary {
class Reader;
}

namespace acs {

struct BalloonInfo;
struct VoiceInfo;

namespace records {

enum class TextEnd { Zero, None };

ErrorOr<QUuid> readGuid(binary::Reader &reader, const char *what);
ErrorOr<QColor> readColorRef(binary::Reader &reader, const char *what);
// A byte that is 1 for yes; real files hold other non-zero values too.
ErrorOr<bool> readFlag(binary::Reader &reader, const char *what);
// A count of UTF-16LE code units and the units, followed by a zero unit when
// 'end' says so and the count is not zero. Reads nothing when it fails.
ErrorOr<QString> readString(binary::Reader &reader, const char *what, TextEnd end);
// Refuses a count whose elements, at 'minimumSize' bytes each, cannot fit in
// what is left of the block: no allocation beyond what the file can justify.
ErrorOr<void> checkCount(const binary::Reader &reader, qint64 count, qint64 minimumSize, const char *what);
// Engine, mode, speed and pitch; what may follow them differs by file kind.
ErrorOr<VoiceInfo> readVoiceStart(binary::Reader &reader);
ErrorOr<BalloonInfo> readBalloon(binary::Reader &reader, TextEnd end);
// A count of at most 256 RGBQUAD entries.
ErrorOr<QList<QRgb>> readPalette(binary::Reader &reader);

} // namespace records
} // namespace acs
