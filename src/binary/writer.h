#pragma once

#include <QByteArray>

namespace binary {

// The little-endian writer: appends values to a buffer, or stores them over
// bytes already in it (sizes and offsets that are known only once the rest is
// written). The get functions read back from a buffer this program built; the
// caller guarantees the bytes are there. Files from outside go through Reader.

void append8(QByteArray &bytes, quint8 value);
void append16(QByteArray &bytes, quint16 value);
void append32(QByteArray &bytes, quint32 value);
// An IEEE 754 double.
void appendDouble(QByteArray &bytes, double value);

void put16(QByteArray &bytes, qsizetype offset, quint16 value);
void put32(QByteArray &bytes, qsizetype offset, quint32 value);

quint16 get16(const QByteArray &bytes, qsizetype offset);
quint32 get32(const QByteArray &bytes, qsizetype offset);
double getDouble(const QByteArray &bytes, qsizetype offset);

} // namespace binary
