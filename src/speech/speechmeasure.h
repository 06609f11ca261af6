#pragma once

#include <QVector>

namespace speech {

struct SpeechUtterance;

// Listening to speech the way a person judges it: how high it sounds and how
// fast it goes. For the tools and the tests that check voices.

// The median pitch of the voiced stretches, in hertz (0 when nothing sounds
// voiced). Each 40 ms frame loud enough to be speech gives the frequency of
// its strongest repetition between 60 and 400 Hz.
double medianPitchHz(const QVector<qint16> &samples, int sampleRate);

// The words a minute of an utterance: its words over the time from the first
// sound to the last, leaving out the silence before and after.
double wordsPerMinute(const SpeechUtterance &utterance);

} // namespace speech
