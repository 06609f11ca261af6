#pragma once

#include "acs/acserror.h"

#include <QByteArray>
#include <QByteArrayView>

namespace acs {

// The LZ77-style bit-stream codec of Agent 2.0 character files, used for image
// pixels and region data. A block is a zero byte, LSB-first tokens (literals and
// back-references in four distance classes), an end marker of 24 one-bits, and
// padding of one-bits.

// Decodes 'in' into exactly 'expectedSize' bytes at 'out'. Fails (never writes
// outside [out, out + expectedSize)) on any malformed block. 'fileOffset' is where
// 'in' starts in the file, for messages.
ErrorOr<void> decompressInto(QByteArrayView in, char *out, qsizetype expectedSize,
                             qint64 fileOffset = 0);

ErrorOr<QByteArray> decompress(QByteArrayView in, qsizetype expectedSize, qint64 fileOffset = 0);

// Compresses 'data' with greedy matching. 'stride', when not zero, is the length
// of a pixel row: the same pixel one row away is always tried as a match.
QByteArray compress(QByteArrayView data, qsizetype stride = 0);

// Every byte as a literal: larger, but the simplest valid block.
QByteArray compressLiteralsOnly(QByteArrayView data);

} // namespace acs
