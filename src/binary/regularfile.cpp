/*
 * Checks every file read from outside before reading it. First it looks at the path, with stat on
 * Unix and QFileInfo elsewhere, and refuses anything that is not a regular file or is larger than
 * its kind allows. On Unix the file is then opened without blocking and checked again through the
 * descriptor before QFile takes it over. readRegularFile reads the opened file under the size cap.
 * The settings readers give QSettings a temporary copy of those bytes instead of the path.
 */
#include "binary/regularfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>
#include <QLocale>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace binary {

namespace {

Error fileError(const QString &path, const QString &why)
{
    return Error::plain(QDir::toNativeSeparators(path), why);
}

// "2.5 MiB", "64 MiB", "17 bytes".
QString sizeText(qint64 bytes)
{
    // formattedDataSize with one decimal gives texts such as "2.5 MiB" or "64.0 MiB"; dropping ".0
    // " turns the second into "64 MiB".
    return QLocale::c().formattedDataSize(bytes, 1).replace(QLatin1String(".0 "), QLatin1String(" "));
}

Error tooLarge(const QString &path, const FileKind &kind, qint64 size)
{
    return fileError(path, QStringLiteral("is %1, larger than a %2 can be (%3)")
                               .arg(sizeText(size), kind.name, sizeText(kind.maxSize)));
}

#ifdef Q_OS_UNIX

// What a node that is not a regular file is, for the message; empty for
// anything rarer.
QString nodeName(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QString();
}

ErrorOr<void> checkStatus(const QString &path, const FileKind &kind, const struct stat &status)
{
    if (!S_ISREG(status.st_mode)) {
        const QString name = nodeName(status.st_mode);
        return fileError(path, name.isEmpty() ? QStringLiteral("is not a file")
                                              : QStringLiteral("is %1, not a file").arg(name));
    }
    if (status.st_size > kind.maxSize)
        return tooLarge(path, kind, status.st_size);
    return {};
}

Error systemError(const QString &path, int code)
{
    // ENOTDIR means a part of the path is not a folder, so the file cannot exist there either; any
    // other code is reported with the system's text.
    if (code == ENOENT || code == ENOTDIR)
        return fileError(path, QStringLiteral("does not exist"));
    return fileError(path, QStringLiteral("cannot be read: %1").arg(qt_error_string(code)));
}

#else

ErrorOr<void> checkInfo(const QString &path, const FileKind &kind, const QFileInfo &info)
{
    if (!info.exists())
        return fileError(path, QStringLiteral("does not exist"));
    if (info.isDir())
        return fileError(path, QStringLiteral("is a folder, not a file"));
    if (!info.isFile())
        return fileError(path, QStringLiteral("is not a file"));
    if (info.size() > kind.maxSize)
        return tooLarge(path, kind, info.size());
    return {};
}

#endif

} // namespace

ErrorOr<void> checkRegularFile(const QString &path, const FileKind &kind)
{
    if (path.isEmpty())
        return Error(QStringLiteral("No file was named."));
#ifdef Q_OS_UNIX
    struct stat status = {};
    // stat follows symbolic links, so a link to a regular file passes and a link to a pipe is
    // refused.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return systemError(path, errno);
    return checkStatus(path, kind, status);
#else
    return checkInfo(path, kind, QFileInfo(path));
#endif
}

ErrorOr<std::unique_ptr<QFile>> openRegularFile(const QString &path, const FileKind &kind)
{
    // The look before opening keeps devices from being opened at all: opening
    // some (a tape, a serial line) does something.
    RETURN_IF_ERROR(checkRegularFile(path, kind));
    auto file = std::make_unique<QFile>(path);
#ifdef Q_OS_UNIX
    // O_NONBLOCK keeps open from waiting on a pipe swapped in since the check. O_NOCTTY keeps a
    // terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of child
    // processes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return systemError(path, errno);
    struct stat status = {};
    if (::fstat(fd, &status) != 0) {
        const int code = errno;
        ::close(fd);
        return systemError(path, code);
    }
    // This second check looks at what was actually opened, so a node replaced after the stat is
    // refused before any byte is read.
    if (ErrorOr<void> checked = checkStatus(path, kind, status); !checked) {
        ::close(fd);
        return checked.error();
    }
    // A regular file reads the same either way; the flag only mattered for the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // With AutoCloseHandle, QFile takes over the descriptor and closes it along with the file; the
    // descriptor is closed here only when that open fails.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fileError(path, QStringLiteral("cannot be read: %1").arg(file->errorString()));
    }
#else
    if (!file->open(QIODevice::ReadOnly))
        return fileError(path, QStringLiteral("cannot be read: %1").arg(file->errorString()));
#endif
    return file;
}

ErrorOr<QByteArray> readRegularFile(const QString &path, const FileKind &kind)
{
    TRY_ASSIGN(const std::unique_ptr<QFile> file, openRegularFile(path, kind));
    // Room for one byte more than the file holds, so that its end shows
    // without growing the buffer; a file that grows meanwhile still reads
    // whole, up to one byte past the cap, which refuses it.
    QByteArray data(qMin(file->size(), kind.maxSize) + 1, Qt::Uninitialized);
    qint64 filled = 0;
    // With a 10-byte file and a cap of 100, the buffer starts at 11 bytes and one read fills 10.
    // The next read returns 0, so the loop ends and the buffer is truncated to 10. If the file
    // grows during the read, each full buffer doubles, up to cap + 1. Filling that last byte means
    // the file is larger than the cap, and it is refused.
    for (;;) {
        if (filled == data.size()) {
            if (filled > kind.maxSize)
                return tooLarge(path, kind, filled);
            data.resize(qMin(2 * filled, kind.maxSize + 1));
        }
        const qint64 count = file->read(data.data() + filled, data.size() - filled);
        // A negative count is a read error; zero is the end of the file.
        if (count < 0)
            return fileError(path, QStringLiteral("cannot be read: %1").arg(file->errorString()));
        if (count == 0)
            break;
        filled += count;
    }
    data.truncate(filled);
    return data;
}

ErrorOr<QVariant> readSettingsValue(const QString &path, const FileKind &kind, const QString &key)
{
    TRY_ASSIGN(const QVariantList values, readSettingsValues(path, kind, {key}));
    // readSettingsValues returns one value per key, so this list holds exactly one entry.
    return values.first();
}

ErrorOr<QVariantList> readSettingsValues(const QString &path, const FileKind &kind, const QStringList &keys)
{
    TRY_ASSIGN(const QByteArray bytes, readRegularFile(path, kind));
    // The copy is written and flushed, then closed so that QSettings can read it by name; the
    // QTemporaryFile object keeps the file until this function returns.
    QTemporaryFile copy;
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush())
        return fileError(path, QStringLiteral("cannot be read: %1").arg(copy.errorString()));
    copy.close();
    const QSettings settings(copy.fileName(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return fileError(path, QStringLiteral("is not a valid settings file"));
    QVariantList values;
    // A missing key is not an error: settings.value gives an invalid QVariant in its place.
    for (const QString &key : keys)
        values.append(settings.value(key));
    return values;
}

} // namespace binary
