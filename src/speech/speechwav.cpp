/*
 * Writes an utterance as a 16-bit mono PCM WAV file. It builds the 44-byte RIFF header, copies the
 * samples into a little-endian byte buffer, and writes both through QSaveFile, so the target file
 * is replaced only when commit succeeds. Failures come back as an error that names the path and
 * the reason.
 */
#include "speech/speechwav.h"

#include "speech/speechtimeline.h"

#include "binary/writer.h"

#include <QSaveFile>
#include <QtEndian>

#include <algorithm>

namespace speech {

namespace {

constexpr quint16 PcmFormat = 1;
constexpr quint16 Channels = 1;
constexpr quint16 BitsPerSample = 16;
constexpr quint16 BytesPerFrame = Channels * BitsPerSample / 8;
constexpr quint32 FormatChunkSize = 16;
constexpr quint32 HeaderSize = 44; // RIFF, fmt and data headers of a plain PCM file
// The RIFF size fields are 32 bits wide; longer speech is cut there rather than wrap.
constexpr qint64 MaximumDataBytes = 0xFFFFFFFFLL - HeaderSize;

void putTag(QByteArray &out, const char (&tag)[5]) { out.append(tag, 4); }
using binary::append16;
using binary::append32;

} // namespace

binary::ErrorOr<void> writeWav(const QString &path, const SpeechUtterance &utterance)
{
    const auto fail = [&](const QString &reason) {
        return binary::Error::plain(QStringLiteral("WAV"), QStringLiteral("cannot write %1: %2").arg(path, reason));
    };
    // Samples without a rate cannot be given a truthful header. An empty utterance without one
    // still can, because no sound depends on it.
    if (utterance.sampleRate <= 0 && !utterance.samples.isEmpty())
        return fail(QStringLiteral("the speech has no sample rate"));

    // An empty, rateless utterance gets 22050 Hz, so its header stays well formed.
    const quint32 rate = quint32(utterance.sampleRate > 0 ? utterance.sampleRate : 22050);
    // Caps the data so the 32-bit size fields cannot wrap: with one 2-byte frame per sample, at
    // most (0xFFFFFFFF − 44) / 2 samples are written and the rest are dropped.
    const qint64 frames = std::min<qint64>(utterance.samples.size(), MaximumDataBytes / BytesPerFrame);
    const quint32 dataBytes = quint32(frames * BytesPerFrame);

    QByteArray header;
    header.reserve(HeaderSize);
    putTag(header, "RIFF");
    // The RIFF size counts everything after its own 8 bytes: for 1000 samples, 36 + 2000 = 2036.
    append32(header, HeaderSize - 8 + dataBytes);
    putTag(header, "WAVE");
    putTag(header, "fmt ");
    append32(header, FormatChunkSize);
    append16(header, PcmFormat);
    append16(header, Channels);
    append32(header, rate);
    // Byte rate is frames per second times frame size: 22050 × 2 = 44100.
    append32(header, rate * BytesPerFrame);
    append16(header, BytesPerFrame);
    append16(header, BitsPerSample);
    putTag(header, "data");
    append32(header, dataBytes);

    QByteArray data(qsizetype(dataBytes), Qt::Uninitialized);
    // Each sample is stored little-endian explicitly, so the file comes out the same on any host
    // byte order.
    for (qint64 i = 0; i < frames; ++i)
        qToLittleEndian(utterance.samples[i], data.data() + i * BytesPerFrame);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // A short write of either part fails the whole save. The uncommitted QSaveFile is then
    // discarded, leaving any earlier file at the path untouched.
    if (file.write(header) != header.size() || file.write(data) != data.size())
        return fail(file.errorString());
    if (!file.commit())
        return fail(file.errorString());
    return {};
}

} // namespace speech
