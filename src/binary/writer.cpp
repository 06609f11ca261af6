/*
 * Implements the little-endian writer. The append functions grow the buffer by the value's width,
 * the put functions overwrite bytes at an offset already inside it, and the get functions read
 * them back. Bounds for puts and gets are checked only by Q_ASSERT, which does nothing in release
 * builds.
 */
#include "binary/writer.h"

#include <QtEndian>

#include <cstring>

namespace binary {
namespace {

template<typename T>
void appendLittle(QByteArray &bytes, T value)
{
    char buffer[sizeof(T)];
    // qToLittleEndian stores the low byte first whatever the host order: 0x1234 becomes 0x34 then
    // 0x12.
    qToLittleEndian(value, buffer);
    bytes.append(buffer, qsizetype(sizeof buffer));
}

template<typename T>
void putLittle(QByteArray &bytes, qsizetype offset, T value)
{
    Q_ASSERT(offset >= 0 && offset <= bytes.size() - qsizetype(sizeof(T)));
    qToLittleEndian(value, bytes.data() + offset);
}

template<typename T>
T getLittle(const QByteArray &bytes, qsizetype offset)
{
    Q_ASSERT(offset >= 0 && offset <= bytes.size() - qsizetype(sizeof(T)));
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

} // namespace

void append8(QByteArray &bytes, quint8 value)
{
    bytes.append(char(value));
}

void append16(QByteArray &bytes, quint16 value)
{
    appendLittle(bytes, value);
}

void append32(QByteArray &bytes, quint32 value)
{
    appendLittle(bytes, value);
}

void appendDouble(QByteArray &bytes, double value)
{
    quint64 bits = 0;
    static_assert(sizeof bits == sizeof value);
    // memcpy moves the double's bit pattern into an integer of the same width without type
    // punning, so the value is stored as its exact 8 raw bytes.
    std::memcpy(&bits, &value, sizeof bits);
    appendLittle(bytes, bits);
}

void put16(QByteArray &bytes, qsizetype offset, quint16 value)
{
    putLittle(bytes, offset, value);
}

void put32(QByteArray &bytes, qsizetype offset, quint32 value)
{
    putLittle(bytes, offset, value);
}

quint16 get16(const QByteArray &bytes, qsizetype offset)
{
    return getLittle<quint16>(bytes, offset);
}

quint32 get32(const QByteArray &bytes, qsizetype offset)
{
    return getLittle<quint32>(bytes, offset);
}

double getDouble(const QByteArray &bytes, qsizetype offset)
{
    const auto bits = getLittle<quint64>(bytes, offset);
    double value = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace binary
