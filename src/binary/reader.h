#pragma once

#include "binary/error.h"

#include <QByteArrayView>
#include <QLatin1StringView>

#include <cstdint>

namespace binary {

// A bounds-checked little-endian reader over one block of a file: a cheap value
// of (bytes, position). A read that fails returns an error and leaves the
// position where it was, so a record parser cannot run past its block.
// Messages read "<format>: <what> runs past the end of its block (offset N)",
// where N is the absolute file offset.
class Reader
{
public:
    Reader() = default;
    // 'format' starts every message ("ACS"); 'base' is the file offset of
    // data[0], used only in messages.
    Reader(QByteArrayView data, QLatin1StringView format, qint64 base = 0)
        : m_data(data), m_format(format), m_base(base)
    {
    }

    qint64 position() const { return m_position; }
    qint64 fileOffset() const { return m_base + m_position; }
    qint64 size() const { return m_data.size(); }
    qint64 remaining() const { return m_data.size() - m_position; }
    bool atEnd() const { return remaining() == 0; }
    QLatin1StringView format() const { return m_format; }

    // An error at the current position.
    Error error(const QString &what) const;

    ErrorOr<void> skip(qint64 count, const char *what = "data");
    // Moves to 'position' within this block (the end is a valid position).
    ErrorOr<void> seek(qint64 position, const char *what = "data");

    ErrorOr<QByteArrayView> bytes(qint64 count, const char *what);
    // The next 'count' bytes without moving.
    ErrorOr<QByteArrayView> peek(qint64 count, const char *what) const;

    ErrorOr<uint8_t> u8(const char *what = "byte");
    ErrorOr<uint16_t> u16(const char *what = "16-bit value");
    ErrorOr<uint32_t> u32(const char *what = "32-bit value");
    ErrorOr<int16_t> i16(const char *what = "16-bit value");
    ErrorOr<int32_t> i32(const char *what = "32-bit value");

private:
    Error pastEnd(const char *what) const;
    // Whether [offset, offset + count) lies within the block, without overflow.
    bool holds(qint64 offset, qint64 count) const
    {
        return offset >= 0 && count >= 0 && offset <= size() && count <= size() - offset;
    }
    template<typename T>
    ErrorOr<T> readLittle(const char *what);

    QByteArrayView m_data;
    QLatin1StringView m_format;
    qint64 m_base = 0;
    qint64 m_position = 0;
};

} // namespace binary
