#pragma once

#include "acs/acserror.h"
#include "acs/acstypes.h"

#include <QByteArray>
#include <QString>

namespace acs {

// Writes an Agent 2.0 character file. Images are compressed with the format's
// codec; a missing region is computed from the image's pixels and a zero
// checksum is replaced by the CRC-32 of the data. The voice and balloon flag
// bits are set from the presence of CharacterInfo::voice and ::balloon; other
// flag bits are kept. Names are written as given (the original tools store
// upper-case names with the frames and in states; the list keeps the display
// spelling).
//
// Fails, writing nothing, when the character cannot be stored: references to
// missing images, sounds or frames, lists longer than the format allows, image
// data of the wrong size, a palette of more than 256 colours.
ErrorOr<QByteArray> writeCharacter(const CharacterData &character);

// The same into a file, replaced only when the whole file has been written.
ErrorOr<void> saveCharacter(const CharacterData &character, const QString &path);

// The CRC-32 used for new checksums.
uint32_t crc32(QByteArrayView data);

} // namespace acs
