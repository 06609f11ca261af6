#include "speech/speechoutput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QtEndian>

#include <algorithm>

namespace speech {

namespace {

// A clock far beyond any utterance, yet safe to turn into a sample count.
constexpr qint64 FarFutureUSecs = qint64(1'000'000) * 3600 * 24 * 365;
// The device's buffer. Its clock counts what has been played, not what it was
// given, so the buffer may be long: a second of speech queued in the sound
// server rides out a user-interface thread that a busy machine keeps waiting
// for hundreds of milliseconds (with 200 ms, speech broke up on a machine with
// both cores busy).
constexpr int SinkBufferMSecs = 1000;
// Audio that falls further behind real time than this (a stalled or suspended
// device) no longer holds the timeline back: speech must always come to an
// end. Beyond a full buffer, so that a late start never cuts the end off.
constexpr qint64 MaximumAudioLagUSecs = 1'000'000 + SinkBufferMSecs * 1000;
constexpr int BytesPerSample = 2;

bool silenceRequested()
{
    const QByteArray value = qgetenv("PARLENTA_SPEECH_SILENT");
    return !value.isEmpty() && value != "0";
}

// No sound, only the clock: words and mouths still move at the speech's pace.
class SilentSpeechOutput final : public SpeechOutput
{
public:
    void begin(int) override { m_clock.start(); }
    void write(std::span<const qint16>) override {}
    qint64 elapsedUSecs() override { return m_clock.isValid() ? m_clock.nsecsElapsed() / 1000 : 0; }
    void end() override { m_clock.invalidate(); }

private:
    QElapsedTimer m_clock;
};

// Plays through the sound device. The clock is what the device has played;
// when the device refuses or fails, the wall clock since begin() stands in.
class AudioSpeechOutput final : public SpeechOutput
{
public:
    explicit AudioSpeechOutput(const QAudioDevice &device)
        : m_device(device)
    {
    }
    ~AudioSpeechOutput() override { AudioSpeechOutput::end(); }

    void begin(int sampleRate) override
    {
        end();
        m_wall.start();
        m_pending.clear();
        m_pendingStart = 0;
        QAudioFormat format;
        format.setSampleRate(sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!m_device.isFormatSupported(format))
            return;
        if (!m_sink || m_sink->format() != format)
            m_sink = std::make_unique<QAudioSink>(m_device, format);
        // Asked again for every utterance: a sink may keep what the sound
        // server granted last time as its size, and each new stream then asks
        // for less, until (after a few sentences on PulseAudio) the buffer
        // holds a millisecond and the speech breaks up.
        m_sink->setBufferSize(qsizetype(format.bytesForDuration(SinkBufferMSecs * 1000)));
        m_io = m_sink->start();
        if (!m_io || m_sink->error() == QAudio::OpenError || m_sink->error() == QAudio::FatalError) {
            m_io = nullptr;
            return;
        }
        m_base = m_sink->processedUSecs();
        m_heard = 0;
        m_playing = false;
    }

    void write(std::span<const qint16> samples) override
    {
        if (!m_io)
            return;
        const qsizetype start = m_pending.size();
        m_pending.resize(start + qsizetype(samples.size()) * BytesPerSample);
        char *out = m_pending.data() + start;
        for (const qint16 sample : samples) {
            qToLittleEndian(sample, out);
            out += BytesPerSample;
        }
        feed();
    }

    qint64 elapsedUSecs() override
    {
        if (!m_wall.isValid())
            return 0;
        const qint64 wall = m_wall.nsecsElapsed() / 1000;
        if (!m_io || m_sink->error() == QAudio::FatalError || m_sink->error() == QAudio::IOError)
            return wall;
        feed();
        const qint64 played = m_sink->processedUSecs() - m_base;
        m_heard = std::max({m_heard, played, wall - MaximumAudioLagUSecs});
        return m_heard;
    }

    void end() override
    {
        if (m_sink && m_io)
            m_sink->reset();
        m_io = nullptr;
        m_pending.clear();
        m_pendingStart = 0;
        m_wall.invalidate();
    }

    bool isAudible() const override { return m_io != nullptr; }

private:
    // Hands the device as much of the waiting audio as it takes now.
    void feed()
    {
        while (m_io && m_pendingStart < m_pending.size()) {
            const qint64 room = m_sink->bytesFree();
            if (room <= 0)
                break;
            const qint64 count = std::min<qint64>(room, m_pending.size() - m_pendingStart);
            const qint64 written = m_io->write(m_pending.constData() + m_pendingStart, count);
            if (written <= 0)
                break;
            m_pendingStart += written;
            if (!m_playing || m_sink->state() == QAudio::IdleState) {
                // The server holds a new stream back until its whole buffer is
                // full, a second here, and one that ran dry as well; the sound
                // goes out at once instead (resuming a stream starts it
                // whatever it holds).
                m_playing = true;
                m_sink->suspend();
                m_sink->resume();
            }
        }
        if (m_pendingStart > 0 && m_pendingStart == m_pending.size()) {
            m_pending.clear();
            m_pendingStart = 0;
        }
    }

    QAudioDevice m_device;
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice *m_io = nullptr; // the sink's, while an utterance plays
    QByteArray m_pending; // little-endian samples the device has not taken yet
    qsizetype m_pendingStart = 0;
    qint64 m_base = 0;
    qint64 m_heard = 0; // never runs backwards
    bool m_playing = false; // the stream was started on its first sound
    QElapsedTimer m_wall;
};

} // namespace

std::unique_ptr<SpeechOutput> SpeechOutput::create(Kind kind)
{
    if (kind == Kind::Automatic && !silenceRequested()) {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (!device.isNull())
            return std::make_unique<AudioSpeechOutput>(device);
    }
    return std::make_unique<SilentSpeechOutput>();
}

SpeechOutput::~SpeechOutput() = default;

void SpeechOutput::eventReached(const SpeechEvent &) {}

void CaptureSpeechOutput::begin(int sampleRate)
{
    m_sampleRate = sampleRate;
    m_elapsed = 0;
    m_written = 0;
    ++m_begun;
}

void CaptureSpeechOutput::write(std::span<const qint16> samples)
{
    m_samples.append(QVector<qint16>(samples.begin(), samples.end()));
    m_written += qint64(samples.size());
}

bool CaptureSpeechOutput::advanceUSecs(qint64 usecs)
{
    const qint64 moved = std::min(m_elapsed + usecs, writtenUSecs());
    if (moved <= m_elapsed)
        return false;
    m_elapsed = moved;
    return true;
}

qint64 CaptureSpeechOutput::writtenUSecs() const
{
    return m_sampleRate > 0 ? SpeechUtterance::usecsForSamples(m_written, m_sampleRate) : 0;
}

qint64 CaptureSpeechOutput::elapsedUSecs()
{
    return m_free ? FarFutureUSecs : m_elapsed;
}

} // namespace speech
