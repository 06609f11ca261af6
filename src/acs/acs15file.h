#pragma once

#include "acs/acserror.h"
#include "acs/acstypes.h"

#include <QByteArray>

namespace acs {

// Reads an Agent 1.5 character file: a compound document whose stream
// "char.acf" holds the character and whose streams "animN.aaf" hold one
// animation each. The result is the same in-memory character an Agent 2.0 file
// gives: each frame is one whole picture at 0,0, and each mouth overlay a small
// picture of its own, appended to the image list. Frame sounds, which these
// files keep elsewhere, play nothing; a frame with exit or branch data is
// refused, since its layout is unknown.
ErrorOr<CharacterData> readAgent15Character(QByteArray data);

} // namespace acs
