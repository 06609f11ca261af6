#pragma once

#include "acs/acserror.h"
#include "acs/acstypes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "compound/compounddocument.h"

// Agent 1.5 character files: a compound document whose stream "char.acf"
// holds the character and whose streams "animN.aaf" hold one animation each,
// with its own sounds and pictures. Reading fills the same in-memory
// character an Agent 2.0 file gives (see acsfile.h): each frame shows one
// whole picture at 0,0 (or none), each mouth overlay is a small picture of its
// own, and every animation's sounds join one sound list. Pictures and sounds
// stay where they are, in the decoded streams; the character file decodes a
// stream again when one of them is asked for.

namespace acs::agent15 {

// A run of bytes within one decoded animation stream.
struct Piece
{
    int stream = 0; // index into Character::streams
    uint32_t offset = 0;
    uint32_t size = 0;
};

// A picture as stored: 8-bit palette indices, rows bottom-up. A frame's
// picture has its region beside it; a mouth picture has none, so its shape is
// that of its opaque pixels.
struct Picture
{
    Piece pixels;
    uint16_t width = 0;
    uint16_t height = 0;
    std::optional<Piece> region; // an uncompressed RGNDATA
};

struct Character
{
    CharacterInfo info;
    QList<Animation> animations;
    std::vector<Picture> pictures; // the image list; FrameImage and overlays index it
    std::vector<Piece> sounds;     // the sound list (RIFF WAVE files); frames index it
    QStringList streams;           // names of the animation streams that pieces lie in
};

// The compound document that holds the character.
ErrorOr<compound::Document> openContainer(QByteArray data);

// Reads the character and decodes every animation stream once, checking every
// record and reference; nothing of the decoded streams is kept.
ErrorOr<Character> readCharacter(const compound::Document &document);

// The decoded bytes of a stream that readCharacter() read.
ErrorOr<QByteArray> decodeAnimationStream(const compound::Document &document, const QString &name);

} // namespace acs::agent15
