#pragma once

#include "acs/acserror.h"

#include <QByteArray>
#include <QByteArrayView>

namespace acs {

// A character's sound, decoded for a sound device: 16-bit signed samples in
// the machine's byte order, one or two channels interleaved.
struct DecodedSound
{
    int sampleRate = 0;
    int channels = 0;
    QByteArray samples;

    qsizetype frameCount() const { return channels > 0 ? samples.size() / (2 * channels) : 0; }
};

// Decodes a RIFF WAVE file in any encoding libsndfile reads (PCM of any
// width, IMA and Microsoft ADPCM, A-law, mu-law, GSM and more), at any rate a
// sound device plays; more than two channels are mixed down to one. Anything
// else, and a sound that would decode to more than a few minutes, fails with
// "ACS: sound ...".
ErrorOr<DecodedSound> decodeWave(QByteArrayView wave);

} // namespace acs
