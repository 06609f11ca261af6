#pragma once

#include "acs/acserror.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstring>

namespace acs {

// A bounds-checked little-endian reader over one block of a file. It is a cheap
// value of (bytes, position); a read that fails leaves the position where it was.
// Offsets in error messages are absolute file offsets.
class ByteReader
{
public:
    ByteReader() = default;
    // 'base' is the file offset of data[0], used only in messages.
    explicit ByteReader(QByteArrayView data, qint64 base = 0) : m_data(data), m_base(base) {}

    qint64 position() const { return m_position; }
    qint64 fileOffset() const { return m_base + m_position; }
    qint64 size() const { return m_data.size(); }
    qint64 remaining() const { return m_data.size() - m_position; }
    bool atEnd() const { return remaining() == 0; }
    const char *current() const { return m_data.data() + m_position; }

    Error error(const QString &what) const { return Error::at(what, fileOffset()); }

    ErrorOr<void> skip(qint64 count, const char *what = "data")
    {
        if (count < 0 || count > remaining())
            return error(QStringLiteral("%1 runs past the end of its block").arg(QLatin1String(what)));
        m_position += count;
        return {};
    }

    // A reader limited to the next 'count' bytes; this reader moves past them.
    ErrorOr<ByteReader> sub(qint64 count, const char *what)
    {
        if (count < 0 || count > remaining())
            return error(QStringLiteral("%1 runs past the end of its block").arg(QLatin1String(what)));
        ByteReader result(m_data.sliced(m_position, count), fileOffset());
        m_position += count;
        return result;
    }

    ErrorOr<QByteArrayView> bytes(qint64 count, const char *what)
    {
        if (count < 0 || count > remaining())
            return error(QStringLiteral("%1 runs past the end of its block").arg(QLatin1String(what)));
        QByteArrayView result = m_data.sliced(m_position, count);
        m_position += count;
        return result;
    }

    ErrorOr<uint8_t> u8(const char *what = "byte") { return readLittle<uint8_t>(what); }
    ErrorOr<uint16_t> u16(const char *what = "16-bit value") { return readLittle<uint16_t>(what); }
    ErrorOr<uint32_t> u32(const char *what = "32-bit value") { return readLittle<uint32_t>(what); }
    ErrorOr<int16_t> i16(const char *what = "16-bit value")
    {
        auto value = readLittle<uint16_t>(what);
        if (value.isError())
            return value.error();
        return static_cast<int16_t>(*value);
    }
    ErrorOr<int32_t> i32(const char *what = "32-bit value")
    {
        auto value = readLittle<uint32_t>(what);
        if (value.isError())
            return value.error();
        return static_cast<int32_t>(*value);
    }

    // A count followed by UTF-16LE text and, only when the count is not zero, a
    // zero terminator.
    ErrorOr<QString> string(const char *what)
    {
        const qint64 start = m_position;
        auto count = u32(what);
        if (count.isError())
            return count.error();
        if (*count == 0)
            return QString();
        // Compare in 64 bits: count + 1 code units must fit in what is left.
        if ((qint64(*count) + 1) * 2 > remaining()) {
            m_position = start;
            return error(QStringLiteral("%1: text length %2 runs past the end of its block")
                             .arg(QLatin1String(what))
                             .arg(*count));
        }
        const char *text = current();
        QString result(qsizetype(*count), Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(result.data());
        for (uint32_t i = 0; i < *count; ++i)
            out[i] = char16_t(uint8_t(text[2 * i]) | (uint8_t(text[2 * i + 1]) << 8));
        m_position += qint64(*count) * 2;
        if (text[2 * *count] != 0 || text[2 * *count + 1] != 0) {
            m_position = start;
            return error(QStringLiteral("%1: text is not terminated").arg(QLatin1String(what)));
        }
        m_position += 2;
        return result;
    }

private:
    template<typename T>
    ErrorOr<T> readLittle(const char *what)
    {
        if (qint64(sizeof(T)) > remaining())
            return error(QStringLiteral("%1 runs past the end of its block").arg(QLatin1String(what)));
        const auto *p = reinterpret_cast<const uint8_t *>(current());
        T value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value = T(value | (T(p[i]) << (8 * i)));
        m_position += sizeof(T);
        return value;
    }

    QByteArrayView m_data;
    qint64 m_base = 0;
    qint64 m_position = 0;
};

} // namespace acs
