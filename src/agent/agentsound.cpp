#include "agent/agentsound.h"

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

void AgentSound::play(int soundIndex)
{
    if (!m_audible || soundIndex < 0 || soundIndex >= m_file.soundCount())
        return;
    const acs::ErrorOr<QByteArray> wave = m_file.sound(soundIndex);
    if (wave.isError())
        return;
    const acs::ErrorOr<acs::WaveInfo> info = acs::parseWave(wave.value());
    if (info.isError() || info->formatTag != 1 || info->channels < 1 || info->channels > 2
        || (info->bitsPerSample != 8 && info->bitsPerSample != 16) || info->sampleRate < 1000
        || info->sampleRate > 192000)
        return; // a sound we cannot play is passed over, as a missing one would be
    QAudioFormat format;
    format.setSampleRate(int(info->sampleRate));
    format.setChannelCount(info->channels);
    format.setSampleFormat(info->bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);

    stop();
    m_buffer = new QBuffer(this);
    m_buffer->setData(wave->mid(info->dataOffset, info->dataSize));
    m_buffer->open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), format, this);
    m_sink->start(m_buffer);
}

} // namespace agent
