#pragma once

// The records both kinds of character file share: GUIDs, colours, flags,
// texts, and the character's body from its size to its states (voice,
// balloon, palette, tray icon, states). What differs between the kinds is
// named by a Dialect; everything else is read the same way.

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
struct Branch;
struct CharacterInfo;
struct State;
struct VoiceInfo;

namespace records {

enum class TextEnd { Zero, None };

// How one kind of file writes the shared records.
struct Dialect
{
    // Agent 2.0 texts end with a zero unit; Agent 1.5 texts do not.
    TextEnd textEnd = TextEnd::Zero;
    // Agent 2.0 only: the animation set version after the flags, the voice's
    // language block (behind its own flag) and the tray icon before the states.
    bool agent20Fields = true;
    // A byte after the balloon's italic flag: in Agent 2.0 files and Agent 1.5
    // files of version 1.31, not in those of version 1.30.
    bool balloonTrailingByte = true;

    static Dialect agent20() { return {}; }
    static Dialect agent15(uint16_t minorVersion)
    {
        return {TextEnd::None, false, minorVersion >= Agent15BalloonByteVersion};
    }
    // The first Agent 1.5 minor version (1.31) whose balloon has the trailing byte.
    static constexpr uint16_t Agent15BalloonByteVersion = 0x1F;
};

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
// A 32-bit byte count and the bytes.
ErrorOr<QByteArray> readDataBlock(binary::Reader &reader, const char *what);
ErrorOr<VoiceInfo> readVoice(binary::Reader &reader, const Dialect &dialect);
ErrorOr<BalloonInfo> readBalloon(binary::Reader &reader, const Dialect &dialect);
// A count of at most 256 RGBQUAD entries.
ErrorOr<QList<QRgb>> readPalette(binary::Reader &reader);
// A byte count of branches, each a target frame and a percentage.
ErrorOr<QList<Branch>> readBranches(binary::Reader &reader);
// A count of states, each a name and a count of animation names.
ErrorOr<QList<State>> readStates(binary::Reader &reader, TextEnd end);
// The character from its width to the end of its states: size, transparent
// index, flags, what the flags say is stored (voice, balloon), palette, tray
// icon and states. Sets those fields of 'info' and leaves the others.
ErrorOr<void> readCharacterBody(binary::Reader &reader, const Dialect &dialect, CharacterInfo &info);

} // namespace records
} // namespace acs
