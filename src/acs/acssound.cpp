/*
 * Decodes a RIFF WAVE held in memory into 16-bit samples for a sound device. The Memory cursor and
 * the five callbacks form libsndfile's virtual I/O table, so sf_open_virtual reads the byte view
 * in place. decodeWave then checks the container, channel count and rate, reads in fixed chunks
 * under a size cap, and mixes more than two channels down to one.
 */
#include "acs/acssound.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// Decoding is libsndfile's, reading from memory through its virtual I/O: the
// sounds live inside character files, never in files of their own.

namespace acs {

namespace {

// No character sound comes near this (most last a second or two); it keeps a
// hostile header from filling the memory: about three minutes of 44.1 kHz
// stereo.
constexpr qsizetype MaxDecodedBytes = 32 * 1024 * 1024;
constexpr int MinSampleRate = 1000;
constexpr int MaxSampleRate = 192000;

// The read cursor the callbacks share through libsndfile's user pointer; memorySeek refuses any
// target outside 0..bytes.size().
struct Memory
{
    QByteArrayView bytes;
    sf_count_t position = 0;
};

sf_count_t memoryLength(void *user)
{
    return static_cast<Memory *>(user)->bytes.size();
}

// Resolves whence as SEEK_SET (base 0), SEEK_CUR or SEEK_END: offset -4 from SEEK_END on 100 bytes
// gives 96. A target out of range returns -1 and leaves the cursor where it was.
sf_count_t memorySeek(sf_count_t offset, int whence, void *user)
{
    auto *memory = static_cast<Memory *>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = memory->position;
    else if (whence == SEEK_END)
        base = memory->bytes.size();
    const sf_count_t target = base + offset;
    if (target < 0 || target > memory->bytes.size())
        return -1;
    memory->position = target;
    return target;
}

// Copies at most what remains after the cursor: count 50 at position 90 of 100 copies 10 and
// returns 10, and a return of 0 at the end tells libsndfile the data is exhausted.
sf_count_t memoryRead(void *destination, sf_count_t count, void *user)
{
    auto *memory = static_cast<Memory *>(user);
    const sf_count_t available = std::clamp<sf_count_t>(memory->bytes.size() - memory->position, 0, memory->bytes.size());
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, available);
    std::memcpy(destination, memory->bytes.data() + memory->position, size_t(n));
    memory->position += n;
    return n;
}

sf_count_t memoryWrite(const void *, sf_count_t, void *)
{
    return 0; // read only
}

sf_count_t memoryTell(void *user)
{
    return static_cast<Memory *>(user)->position;
}

struct Closer
{
    void operator()(SNDFILE *file) const { sf_close(file); }
};

Error soundError(const QString &why)
{
    return error(QStringLiteral("sound %1").arg(why));
}

} // namespace

ErrorOr<DecodedSound> decodeWave(QByteArrayView wave)
{
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    Memory memory{wave};
    SF_INFO info{};
    // memory and io are declared before the handle, so they outlive it and the handle closes
    // first.
    std::unique_ptr<SNDFILE, Closer> file(sf_open_virtual(&io, SFM_READ, &info, &memory));
    if (!file)
        return soundError(QStringLiteral("cannot be decoded: %1").arg(QString::fromLocal8Bit(sf_strerror(nullptr))));
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX)
        return soundError(QStringLiteral("is not a RIFF WAVE file"));
    if (info.channels < 1)
        return soundError(QStringLiteral("has no channels"));
    if (info.samplerate < MinSampleRate || info.samplerate > MaxSampleRate)
        return soundError(QStringLiteral("has a sample rate of %1 Hz, which no sound device plays").arg(info.samplerate));

    DecodedSound sound;
    sound.sampleRate = info.samplerate;
    // Three or more channels become one after mixdown; mono and stereo stay as they are.
    sound.channels = info.channels <= 2 ? info.channels : 1;
    // Read in pieces: the frame count in the header may be anything.
    constexpr sf_count_t ChunkFrames = 4096;
    std::vector<short> chunk(size_t(ChunkFrames) * size_t(info.channels));
    for (;;) {
        const sf_count_t frames = sf_readf_short(file.get(), chunk.data(), ChunkFrames);
        if (frames <= 0)
            break;
        // Counted in output bytes after mixdown, so the cap applies to what is kept: 4096 frames
        // of six channels add 8192 bytes.
        const qsizetype bytes = qsizetype(frames) * sound.channels * qsizetype(sizeof(short));
        if (sound.samples.size() + bytes > MaxDecodedBytes)
            return soundError(QStringLiteral("is longer than %1 MB decoded").arg(MaxDecodedBytes / (1024 * 1024)));
        if (info.channels <= 2) {
            sound.samples.append(reinterpret_cast<const char *>(chunk.data()), bytes);
            continue;
        }
        // Each output sample is the integer mean of the frame's channels, e.g. 100, 200 and 300
        // give 200; the long sum keeps the addition from overflowing short.
        for (sf_count_t f = 0; f < frames; ++f) {
            long sum = 0;
            for (int c = 0; c < info.channels; ++c)
                sum += chunk[size_t(f) * size_t(info.channels) + size_t(c)];
            const short mixed = short(sum / info.channels);
            sound.samples.append(reinterpret_cast<const char *>(&mixed), sizeof mixed);
        }
    }
    // A loop that stops on a read error looks the same as one that reached the end, so the
    // handle's error state decides between failure and success.
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        return soundError(QStringLiteral("cannot be decoded: %1").arg(QString::fromLocal8Bit(sf_strerror(file.get()))));
    return sound;
}

} // namespace acs
