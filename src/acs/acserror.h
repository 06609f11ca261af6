#pragma once

#include "binary/error.h"

#include <QLatin1StringView>

namespace acs {

using binary::Error;
using binary::ErrorOr;

// Every message about a character file starts with this: "ACS: ...".
inline constexpr QLatin1StringView FormatName("ACS");

// "ACS: <what was wrong> (offset N)"
inline Error errorAt(const QString &what, qint64 offset)
{
    return Error::at(QString(FormatName), what, offset);
}

// "ACS: <what was wrong>", for faults that lie in no one place of a file.
inline Error error(const QString &what)
{
    return Error::plain(QString(FormatName), what);
}

} // namespace acs
