/*
 * Checks a path's kind and size before reading, then reads with a byte cap so the limit also holds
 * for what is actually read.
 */
#include "import/inputfile.h"

#include <QFile>
#include <QFileInfo>

namespace import {

QString megabytes(qint64 bytes)
{
    // Binary megabytes with one decimal: 13107200 bytes gives "12.5 MB".
    return QStringLiteral("%1 MB").arg(double(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

binary::ErrorOr<void> checkInputFile(const QString &path, qint64 maxSize)
{
    const QFileInfo info(path);
    // A path with no file name part, such as one ending in a separator, is named as given.
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    if (!info.exists())
        return binary::Error::plain(name, QStringLiteral("the file does not exist"));
    if (!info.isFile())
        return binary::Error::plain(name, QStringLiteral("not a regular file"));
    if (info.size() > maxSize)
        return binary::Error::plain(name, QStringLiteral("the file is %1, more than the %2 a question file may hold")
                                              .arg(megabytes(info.size()), megabytes(maxSize)));
    return {};
}

binary::ErrorOr<QByteArray> readInputFile(const QString &path, qint64 maxSize)
{
    RETURN_IF_ERROR(checkInputFile(path, maxSize));
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return binary::Error::plain(name, file.errorString());
    // Read one byte past the limit: a file that grew since it was looked at
    // is refused too.
    QByteArray bytes = file.read(maxSize + 1);
    // A read error is reported with the device's message instead of returning short data.
    if (file.error() != QFileDevice::NoError)
        return binary::Error::plain(name, file.errorString());
    if (bytes.size() > maxSize)
        return binary::Error::plain(name, QStringLiteral("the file is more than the %1 a question file may hold")
                                              .arg(megabytes(maxSize)));
    return bytes;
}

} // namespace import
