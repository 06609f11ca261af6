/*
 * Encodes and decodes the bit-stream block format used for character image pixels and regions.
 * BitWriter packs fields LSB first into a byte array that begins with the required zero byte, and
 * finish() appends the end marker and the padding. putLiteral and putCopy emit the two token
 * kinds, and copyCost predicts a copy's size in bits so that compress() can choose among candidate
 * matches. Candidates come from a hash chain, from the previous byte and from one row back.
 * decompressInto reads the same tokens back through BitReader into a caller's buffer of fixed
 * size, checking each token against what has been produced so far.
 */
#include "acs/acscompression.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <vector>

// The codec follows the published character data format as checked against
// real files: tokens are read LSB first; a back-reference has a distance
// class prefix (0, 10, 110, 111), a distance field of 6, 9, 12 or 20 bits with a
// bias, and a length with a unary exponent.

namespace acs {

namespace {

// Field widths per distance class. With the biases below, class 0 covers distances 1 to 64, class
// 1 covers 65 to 576, class 2 covers 577 to 4672, and class 3 starts at 4673.
constexpr unsigned DistanceBits[4] = {6, 9, 12, 20};
// Each bias is the first distance of its class (65 = 1 + 2^6, 577 = 65 + 2^9, 4673 = 577 + 2^12),
// so a field value of 0 encodes the bias itself.
constexpr uint32_t DistanceBias[4] = {1, 65, 577, 4673};
constexpr uint32_t EndMarkerField = 0xFFFFF;
constexpr uint32_t MaxDistance = 1053247; // class 3 field 0xFFFFE: 0xFFFFF is the end marker
// The longest unary run a length may have. With k at most 11 the length part stays below 2^12, so
// a copy holds at most 4096 bytes, or 4097 in class 3 (see maxLength).
constexpr unsigned MaxLengthExponent = 11;
// The shortest block: the zero byte, the end marker and its padding, three 0xFF bytes.
constexpr qsizetype MinimumBlock = 7;

// Serves bits LSB first from a byte range through a 64-bit buffer. ensure(n) must have succeeded
// before take(n), because take() does not check the count.
class BitReader
{
public:
    BitReader(const uint8_t *begin, const uint8_t *end) : m_next(begin), m_end(end) {}

    // Makes at least 'n' (<= 32) bits available; false when the block runs out.
    bool ensure(unsigned n)
    {
        if (m_count >= n)
            return true;
        // Refilling only while 56 or fewer bits are held keeps each byte shifted in within the
        // 64-bit buffer, so any request of up to 32 bits is met while bytes remain.
        while (m_count <= 56 && m_next != m_end) {
            m_buffer |= uint64_t(*m_next++) << m_count;
            m_count += 8;
        }
        return m_count >= n;
    }
    uint32_t take(unsigned n)
    {
        // Keeps the low n bits; an n of 0 yields 0 and consumes nothing.
        const uint32_t value = uint32_t(m_buffer & ((uint64_t(1) << n) - 1));
        m_buffer >>= n;
        m_count -= n;
        return value;
    }
    // Byte position of the next unread bit, relative to 'begin'.
    qsizetype consumedBytes(const uint8_t *begin) const { return (m_next - begin) - m_count / 8; }

private:
    const uint8_t *m_next;
    const uint8_t *m_end;
    uint64_t m_buffer = 0;
    unsigned m_count = 0;
};

// Packs fields LSB first after the zero byte that every block starts with. put() flushes whole
// bytes at once, so fewer than 8 bits stay pending between calls.
class BitWriter
{
public:
    explicit BitWriter(qsizetype reserve)
    {
        m_out.reserve(reserve);
        m_out.append('\0');
    }
    void put(uint32_t value, unsigned n)
    {
        // Only the low n bits of value are kept. With n at most 24 and fewer than 8 bits pending,
        // the sum always fits the 64-bit buffer.
        m_buffer |= uint64_t(value & ((uint64_t(1) << n) - 1)) << m_count;
        m_count += n;
        while (m_count >= 8) {
            m_out.append(char(m_buffer & 0xFF));
            m_buffer >>= 8;
            m_count -= 8;
        }
    }
    QByteArray finish()
    {
        put(0xFFFFFF, 24); // flag, class prefix 111 and the all-ones distance field
        // The partial last byte gets one-bits above the pending ones, so the padding reads as more
        // ones after the marker.
        if (m_count != 0)
            m_out.append(char((m_buffer | (0xFFu << m_count)) & 0xFF));
        // Three more 0xFF bytes close the block. An empty input therefore gives the zero byte, 3
        // marker bytes and these 3, which is the 7-byte minimum.
        m_out.append("\xFF\xFF\xFF", 3);
        return std::move(m_out);
    }

private:
    QByteArray m_out;
    uint64_t m_buffer = 0;
    unsigned m_count = 0;
};

// Picks the smallest class whose range holds the distance. For example, distance 100 is class 1
// and is stored as field 100 - 65 = 35 in 9 bits.
unsigned distanceClass(uint32_t distance)
{
    return distance <= 64 ? 0 : distance <= 576 ? 1 : distance <= 4672 ? 2 : 3;
}

// Index of the highest set bit; 0 and 1 both give 0.
unsigned floorLog2(uint32_t value)
{
    unsigned result = 0;
    while (value >>= 1)
        ++result;
    return result;
}

// A 0 flag bit, then the byte's 8 bits, for 9 bits in all.
void putLiteral(BitWriter &writer, uint8_t byte)
{
    writer.put(uint32_t(byte) << 1, 9);
}

// The length must exceed its class bias so that m is at least 1. Example, distance 1 and length 5:
// class 0, m = 4, k = 2, written as flag 1, prefix 0, six zero bits, then 1 1 0 and 00, 13 bits in
// all.
void putCopy(BitWriter &writer, uint32_t distance, uint32_t length)
{
    // Sent LSB first, so class 1 is 1 then 0, class 2 is 1, 1, 0, and class 3 is three ones with
    // no terminator.
    static constexpr uint32_t Prefix[4] = {0b0, 0b01, 0b011, 0b111};
    static constexpr unsigned PrefixBits[4] = {1, 2, 3, 3};
    const unsigned cls = distanceClass(distance);
    writer.put(1, 1);
    writer.put(Prefix[cls], PrefixBits[cls]);
    writer.put(distance - DistanceBias[cls], DistanceBits[cls]);
    const uint32_t m = length - (cls == 3 ? 2 : 1);
    const unsigned k = floorLog2(m);
    writer.put((1u << k) - 1, k + 1); // k one-bits, then the terminating zero
    writer.put(m - (1u << k), k);
}

// Must agree with putCopy, which spends 2k + 1 bits on a length of exponent k. Distance 1 with
// length 100 gives m = 99 and k = 6, so 1 + 1 + 6 + 13 = 21 bits, against 900 bits as literals.
unsigned copyCost(uint32_t distance, uint32_t length)
{
    static constexpr unsigned PrefixBits[4] = {1, 2, 3, 3};
    const unsigned cls = distanceClass(distance);
    const unsigned k = floorLog2(length - (cls == 3 ? 2 : 1));
    return 1 + PrefixBits[cls] + DistanceBits[cls] + 2 * k + 1;
}

// The largest length a single token encodes: 2^12 - 1 plus the class bias, which is 4097 where the
// class-3 bias of 2 applies.
uint32_t maxLength(uint32_t distance)
{
    return distance > 4672 ? 4097 : 4096;
}

} // namespace

// Reads tokens until the class-3 end marker, writing at 'produced'. Each write is checked against
// expectedSize before it happens, and each copy source against the bytes already produced. Error
// offsets are file positions: fileOffset, plus the skipped zero byte, plus the bytes consumed.
ErrorOr<void> decompressInto(QByteArrayView in, char *out, qsizetype expectedSize, qint64 fileOffset)
{
    if (in.size() < MinimumBlock)
        return errorAt(QStringLiteral("compressed block of %1 bytes is too short").arg(in.size()),
                         fileOffset);
    if (in[0] != 0)
        return errorAt(QStringLiteral("compressed block does not start with a zero byte"), fileOffset);

    const auto *begin = reinterpret_cast<const uint8_t *>(in.data()) + 1;
    BitReader bits(begin, begin + in.size() - 1);
    auto failure = [&](const QString &what) {
        return errorAt(what, fileOffset + 1 + bits.consumedBytes(begin));
    };
    auto *output = reinterpret_cast<uint8_t *>(out);
    qsizetype produced = 0;

    for (;;) {
        // The longest token head: flag, 3 prefix bits, 20 field bits = 24 bits.
        if (!bits.ensure(9))
            return failure(QStringLiteral("compressed data ends before its end marker"));
        // A 0 flag marks a literal; its 8 bits lie within the 9 bits ensured above.
        if (bits.take(1) == 0) {
            if (produced == expectedSize)
                return failure(QStringLiteral("compressed data holds more bytes than expected"));
            output[produced++] = uint8_t(bits.take(8));
            continue;
        }
        if (!bits.ensure(3))
            return failure(QStringLiteral("compressed data ends before its end marker"));
        // The class is the count of leading one-bits, capped at 3.
        unsigned cls = 0;
        while (cls < 3 && bits.take(1) == 1)
            ++cls;
        if (!bits.ensure(DistanceBits[cls]))
            return failure(QStringLiteral("compressed data ends before its end marker"));
        const uint32_t field = bits.take(DistanceBits[cls]);
        // The marker is the all-ones class-3 field. The padding after it is never read.
        if (cls == 3 && field == EndMarkerField)
            break;
        const qsizetype distance = qsizetype(field) + DistanceBias[cls];

        unsigned k = 0;
        // Counts one-bits up to the terminating zero. An exponent above 11 cannot come from any
        // length that putCopy writes.
        for (;;) {
            if (!bits.ensure(1))
                return failure(QStringLiteral("compressed data ends inside a length"));
            if (bits.take(1) == 0)
                break;
            if (++k > MaxLengthExponent)
                return failure(QStringLiteral("compressed data has a length prefix that is too long"));
        }
        if (!bits.ensure(k))
            return failure(QStringLiteral("compressed data ends inside a length"));
        // The inverse of putCopy: exponent 2 with remainder 0 in class 0 gives 4 + 0 + 1 = 5.
        const qsizetype length = (qsizetype(1) << k) + bits.take(k) + (cls == 3 ? 2 : 1);

        // A distance of at most 'produced' keeps the source inside the output buffer.
        if (distance > produced)
            return failure(QStringLiteral("compressed data refers to bytes before its start"));
        if (length > expectedSize - produced)
            return failure(QStringLiteral("compressed data holds more bytes than expected"));
        uint8_t *target = output + produced;
        const uint8_t *source = target - distance;
        // Source and target do not overlap, so a plain memcpy is enough.
        if (distance >= length) {
            std::memcpy(target, source, size_t(length));
        } else if (distance == 1) {
            // A run of one byte, the commonest copy in pictures (transparent
            // background): the byte repeated.
            std::memset(target, *source, size_t(length));
        } else {
            // The copy overlaps what it writes: the 'distance' bytes before
            // repeat. Once they are written, what is written so far (a whole
            // number of repeats) is copied after itself, doubling each pass.
            std::memcpy(target, source, size_t(distance));
            qsizetype done = distance;
            // Example, distance 3 and length 10: after the first 3 bytes, the passes copy 3 bytes
            // (done 6) and then 4 (done 10). Each pass reads from the start of the target, so the
            // repeating pattern stays in phase.
            while (done < length) {
                const qsizetype take = std::min(done, length - done);
                std::memcpy(target + done, target, size_t(take));
                done += take;
            }
        }
        produced += length;
    }
    // Reaching the marker short of expectedSize also fails, so success means every byte of the
    // buffer was written.
    if (produced != expectedSize)
        return failure(QStringLiteral("compressed data holds %1 bytes where %2 were expected")
                           .arg(produced)
                           .arg(expectedSize));
    return {};
}

ErrorOr<QByteArray> decompress(QByteArrayView in, qsizetype expectedSize, qint64 fileOffset)
{
    // Left uninitialized because decompressInto either fills every byte or returns an error.
    QByteArray out(expectedSize, Qt::Uninitialized);
    RETURN_IF_ERROR(decompressInto(in, out.data(), expectedSize, fileOffset));
    return out;
}

QByteArray compressLiteralsOnly(QByteArrayView data)
{
    // Room for 9 bits per byte plus the marker and the padding.
    BitWriter writer(data.size() * 9 / 8 + 16);
    for (char byte : data)
        putLiteral(writer, uint8_t(byte));
    return writer.finish();
}

// Greedy encoder. At each position it tries distance 1, the stride and up to ChainLimit earlier
// positions with the same 3-byte hash, then emits the longest match that is cheaper than literals,
// or else a literal.
QByteArray compress(QByteArrayView data, qsizetype stride)
{
    constexpr unsigned HashBits = 15;
    constexpr int ChainLimit = 16;
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.data());
    const qsizetype size = data.size();

    BitWriter writer(size / 4 + 16);
    // head holds the newest position for each hash, and previous links each position to the next
    // older one with the same hash; -1 ends a chain.
    std::vector<int32_t> head(size_t(1) << HashBits, -1);
    std::vector<int32_t> previous(size_t(size), -1);
    // A multiplicative hash of the 3 bytes at i, keeping its top HashBits bits. Callers ensure
    // that i + 2 < size.
    auto hashAt = [&](qsizetype i) {
        const uint32_t v = uint32_t(bytes[i]) | (uint32_t(bytes[i + 1]) << 8) | (uint32_t(bytes[i + 2]) << 16);
        return (v * 2654435761u) >> (32 - HashBits);
    };
    auto insert = [&](qsizetype i) {
        // The last two positions have no 3 bytes to hash, so they stay out of the chains.
        if (i + 2 < size) {
            const uint32_t h = hashAt(i);
            previous[size_t(i)] = head[h];
            head[h] = int32_t(i);
        }
    };
    auto matchLength = [&](qsizetype i, uint32_t distance) {
        // Bounded both by the end of the input and by the longest length the distance's class can
        // encode.
        const qsizetype limit = std::min<qsizetype>(size - i, maxLength(distance));
        const uint8_t *a = bytes + i;
        const uint8_t *b = a - distance;
        qsizetype n = 0;
        // b may overlap a, as a run at distance 1 does; decompressInto reproduces such overlapping
        // copies.
        while (n < limit && a[n] == b[n])
            ++n;
        return uint32_t(n);
    };

    qsizetype i = 0;
    while (i < size) {
        uint32_t bestLength = 0;
        uint32_t bestDistance = 0;
        unsigned bestCost = 0;
        auto consider = [&](qsizetype distance) {
            // Distances before the start of the input, or beyond class 3's range, cannot be
            // encoded.
            if (distance < 1 || distance > i || distance > MaxDistance)
                return;
            const uint32_t d = uint32_t(distance);
            const uint32_t length = matchLength(i, d);
            // A copy's length must exceed its class bias (2 in class 3, 1 otherwise), so a class-3
            // copy needs at least 3 bytes.
            if (length < (d > 4672 ? 3u : 2u))
                return;
            const unsigned cost = copyCost(d, length);
            // Dropped when it costs at least as many bits as the same bytes sent as literals, at 9
            // bits each.
            if (cost >= 9 * length)
                return;
            // Prefer more bytes; among equal lengths, fewer bits.
            if (length > bestLength || (length == bestLength && cost < bestCost)) {
                bestLength = length;
                bestDistance = d;
                bestCost = cost;
            }
        };
        consider(1);
        if (stride > 1)
            consider(stride);
        if (i + 2 < size) {
            int32_t candidate = head[hashAt(i)];
            for (int chain = 0; candidate >= 0 && chain < ChainLimit; ++chain) {
                // Chains run newest first, so once one candidate is too far away, every older one
                // is too.
                if (i - candidate > MaxDistance)
                    break;
                consider(i - candidate);
                candidate = previous[size_t(candidate)];
            }
        }
        if (bestLength == 0) {
            putLiteral(writer, bytes[i]);
            insert(i);
            ++i;
            continue;
        }
        putCopy(writer, bestDistance, bestLength);
        // Positions inside the copy are indexed as well, so later matches may start within it.
        for (uint32_t n = 0; n < bestLength; ++n)
            insert(i + n);
        i += bestLength;
    }
    return writer.finish();
}

} // namespace acs
