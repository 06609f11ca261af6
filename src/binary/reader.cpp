/*
 * Implements Reader's checked reads. Each read first asks holds whether the requested span fits
 * inside the block. If it does not, the read returns a pastEnd error naming the item and its
 * absolute file offset. Only after the check passes does it move the position, so a failed read
 * leaves the position unchanged.
 */
#include "binary/reader.h"

#include <QtEndian>

#include <cstring>

namespace binary {

Error Reader::error(const QString &what) const
{
    return Error::at(QString(m_format), what, fileOffset());
}

Error Reader::pastEnd(const char *what) const
{
    return error(QStringLiteral("%1 runs past the end of its block").arg(QLatin1StringView(what)));
}

template<typename T>
ErrorOr<T> Reader::readLittle(const char *what)
{
    if (!holds(m_position, qint64(sizeof(T))))
        return pastEnd(what);
    // qFromLittleEndian decodes from raw bytes, so any position works: the bytes 0x34 0x12 read as
    // u16 give 0x1234.
    const T value = qFromLittleEndian<T>(m_data.data() + m_position);
    m_position += qint64(sizeof(T));
    return value;
}

ErrorOr<uint8_t> Reader::u8(const char *what)
{
    return readLittle<uint8_t>(what);
}

ErrorOr<uint16_t> Reader::u16(const char *what)
{
    return readLittle<uint16_t>(what);
}

ErrorOr<uint32_t> Reader::u32(const char *what)
{
    return readLittle<uint32_t>(what);
}

ErrorOr<void> Reader::skip(qint64 count, const char *what)
{
    if (!holds(m_position, count))
        return pastEnd(what);
    m_position += count;
    return {};
}

ErrorOr<void> Reader::seek(qint64 position, const char *what)
{
    // A count of zero lets seek accept every position from 0 to size() inclusive, so seeking to
    // the end succeeds while size() + 1 fails.
    if (!holds(position, 0))
        return pastEnd(what);
    m_position = position;
    return {};
}

ErrorOr<QByteArrayView> Reader::bytes(qint64 count, const char *what)
{
    auto result = peek(count, what);
    if (result.hasValue())
        m_position += count;
    return result;
}

ErrorOr<QByteArrayView> Reader::peek(qint64 count, const char *what) const
{
    if (!holds(m_position, count))
        return pastEnd(what);
    return m_data.sliced(m_position, count);
}

ErrorOr<int16_t> Reader::i16(const char *what)
{
    auto value = readLittle<uint16_t>(what);
    if (value.isError())
        return value.error();
    // The signed reads reinterpret the unsigned bits: 0xFFFF becomes -1.
    return static_cast<int16_t>(*value);
}

ErrorOr<int32_t> Reader::i32(const char *what)
{
    auto value = readLittle<uint32_t>(what);
    if (value.isError())
        return value.error();
    return static_cast<int32_t>(*value);
}

} // namespace binary
