#pragma once

#include "acs/acsfile.h"

#include <QObject>
#include <QSet>

class QAudioSink;
class QBuffer;

namespace agent {

// Plays the sounds of animation frames from the character file's WAVE data on
// the sound device, one at a time; without a device (or when speech is asked
// to be silent, as on a test machine) it stays quiet. Each sound is decoded
// when its frame comes up, whatever its encoding (PCM, ADPCM, ...), channels
// and rate; one that cannot be decoded is passed over, with one warning for
// the life of the character.
class AgentSound : public QObject
{
    Q_OBJECT

public:
    explicit AgentSound(const acs::CharacterFile &file, QObject *parent = nullptr);
    ~AgentSound() override;

    // False when the sound cannot be played: no such sound, or one that does
    // not decode. True for a good sound even when the device stays quiet.
    bool play(int soundIndex);
    void stop();
    bool isAudible() const { return m_audible; }

private:
    acs::CharacterFile m_file;
    QAudioSink *m_sink = nullptr;
    QBuffer *m_buffer = nullptr;
    bool m_audible = false;
    QSet<int> m_reported; // sounds already warned about
};

} // namespace agent
