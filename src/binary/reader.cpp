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

ErrorOr<uint64_t> Reader::u64(const char *what)
{
    return readLittle<uint64_t>(what);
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
    if (!holds(position, 0))
        return pastEnd(what);
    m_position = position;
    return {};
}

ErrorOr<Reader> Reader::sub(qint64 count, const char *what)
{
    if (!holds(m_position, count))
        return pastEnd(what);
    Reader result(m_data.sliced(m_position, count), m_format, fileOffset());
    m_position += count;
    return result;
}

ErrorOr<Reader> Reader::subAt(qint64 offset, qint64 count, const char *what) const
{
    if (!holds(offset, count))
        return pastEnd(what);
    return Reader(m_data.sliced(offset, count), m_format, m_base + offset);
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
    return static_cast<int16_t>(*value);
}

ErrorOr<int32_t> Reader::i32(const char *what)
{
    auto value = readLittle<uint32_t>(what);
    if (value.isError())
        return value.error();
    return static_cast<int32_t>(*value);
}

ErrorOr<double> Reader::f64(const char *what)
{
    auto bits = readLittle<uint64_t>(what);
    if (bits.isError())
        return bits.error();
    double value = 0;
    static_assert(sizeof value == sizeof(uint64_t));
    std::memcpy(&value, &*bits, sizeof value);
    return value;
}

} // namespace binary
