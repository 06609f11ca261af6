#pragma once

#include "acs/acsfile.h"

#include <QObject>

class QAudioSink;
class QBuffer;

namespace agent {

// Plays the sounds of animation frames from the character file's WAV data on
// the sound device, one at a time; without a device (or when speech is asked
// to be silent, as on a test machine) it stays quiet.
class AgentSound : public QObject
{
    Q_OBJECT

public:
    explicit AgentSound(const acs::CharacterFile &file, QObject *parent = nullptr);
    ~AgentSound() override;

    void play(int soundIndex);
    void stop();
    bool isAudible() const { return m_audible; }

private:
    acs::CharacterFile m_file;
    QAudioSink *m_sink = nullptr;
    QBuffer *m_buffer = nullptr;
    bool m_audible = false;
};

} // namespace agent
