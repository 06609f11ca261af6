#pragma once

#include "binary/error.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace binary {

// What a file must be to be read as one of our formats: a name for messages
// ("character file") and the largest size the format allows. The size is
// checked before anything is read or allocated.
struct FileKind
{
    QString name;
    qint64 maxSize = 0;
};

// Every file the program or a tool reads from outside goes through these.
// A path that names a folder, a named pipe, a device or a socket is refused at
// once with "<path>: is a named pipe, not a file" and never opened (opening a
// pipe blocks until someone writes to it, and reading a device such as
// /dev/zero never ends); a file larger than its kind allows is refused with
// its size. The file is opened without blocking and looked at again through
// the opened descriptor, so one swapped for a pipe between the look and the
// open is refused too.

// Opens path for reading.
ErrorOr<std::unique_ptr<QFile>> openRegularFile(const QString &path, const FileKind &kind);

// Reads the whole of path; a file that grows past its cap while it is read is
// refused as well.
ErrorOr<QByteArray> readRegularFile(const QString &path, const FileKind &kind);

// Looks at path without opening it: the same refusals as openRegularFile.
ErrorOr<void> checkRegularFile(const QString &path, const FileKind &kind);

// The value of key in the INI settings file at path, or an invalid QVariant
// when the file has no such key. QSettings reads only by name, and a name
// checked first could be swapped for a pipe before QSettings opens it, so it
// is given a private copy of what was read through the checked descriptor.
ErrorOr<QVariant> readSettingsValue(const QString &path, const FileKind &kind, const QString &key);
// The values of several keys, in the order of keys, from one reading.
ErrorOr<QVariantList> readSettingsValues(const QString &path, const FileKind &kind, const QStringList &keys);

} // namespace binary
