#include "agent/agentsound.h"

#include "acs/acssound.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace agent {

namespace {
bool silenceRequested()
{
    const QByteArray value = qgetenv("PARLENTA_SPEECH_SILENT");
    return !value.isEmpty() && value != "0";
}
} // namespace

AgentSound::AgentSound(const acs::CharacterFile &file, QObject *parent)
    : QObject(parent)
    , m_file(file)
    , m_audible(file.soundCount() > 0 && !silenceRequested()
                && !QMediaDevices::defaultAudioOutput().isNull())
{
}

AgentSound::~AgentSound()
{
    stop();
}

void AgentSound::stop()
{
    if (m_sink) {
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }
    delete m_buffer;
    m_buffer = nullptr;
}

bool AgentSound::play(int soundIndex)
{
    if (soundIndex < 0 || soundIndex >= m_file.soundCount())
        return false;
    // Decoded even when nobody hears it, so that a broken sound is reported
    // the same way with and without a sound device.
    const acs::ErrorOr<QByteArray> wave = m_file.sound(soundIndex);
    acs::ErrorOr<acs::DecodedSound> sound = wave ? acs::decodeWave(*wave) : acs::ErrorOr<acs::DecodedSound>(wave.error());
    if (sound.isError()) {
        // The same frame comes up each time its animation plays: one line is enough.
        if (!m_reported.contains(soundIndex)) {
            m_reported.insert(soundIndex);
            qWarning("%s", qPrintable(QStringLiteral("sound %1 of the character is skipped: %2")
                                          .arg(soundIndex)
                                          .arg(sound.errorMessage())));
        }
        return false;
    }
    if (!m_audible)
        return true;
    QAudioFormat format;
    format.setSampleRate(sound->sampleRate);
    format.setChannelCount(sound->channels);
    format.setSampleFormat(QAudioFormat::Int16);

    stop();
    m_buffer = new QBuffer(this);
    m_buffer->setData(std::move(sound->samples));
    m_buffer->open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), format, this);
    m_sink->start(m_buffer);
    return true;
}

} // namespace agent
