/*
 * Measures recorded speech the way a listener would. medianPitchHz slides a 40 ms frame in 10 ms
 * hops and skips frames below 5% of the loudest frame's energy. For each remaining frame it scores
 * every lag between the 400 Hz and 60 Hz periods; a frame whose best score reaches 0.6 gives the
 * sample rate over the first local peak within 85% of that best. wordsPerMinute trims the quiet
 * samples at both ends and divides the word events by the seconds that remain.
 */
#include "speech/speechmeasure.h"

#include "speech/speechtimeline.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace speech {

namespace {

// At 16000 Hz these give a 640-sample frame, a 160-sample hop and lags from 40 to 266.
constexpr double FrameSeconds = 0.040;
constexpr double HopSeconds = 0.010;
constexpr double LowestHz = 60.0;
constexpr double HighestHz = 400.0;
// A frame counts as speech above this share of the loudest frame's energy...
constexpr double SpeechEnergyShare = 0.05;
// ...and as voiced when it repeats itself at least this closely.
constexpr double VoicedCorrelation = 0.6;
// A shorter period that repeats almost as well is the real one: a longer one
// is only a multiple of it.
constexpr double OctaveTolerance = 0.85;
// Silence at either end: quieter than this share of the peak amplitude.
constexpr double SilenceShare = 0.02;

double energy(const qint16 *frame, int length)
{
    double sum = 0;
    for (int i = 0; i < length; ++i)
        sum += double(frame[i]) * frame[i];
    return sum;
}

// Normalised over the overlap only, so the result lies between -1 and 1; a frame silent on either
// side gives 0 instead of dividing by zero.
double correlation(const qint16 *frame, int length, int lag)
{
    double cross = 0;
    double a = 0;
    double b = 0;
    for (int i = 0; i + lag < length; ++i) {
        cross += double(frame[i]) * frame[i + lag];
        a += double(frame[i]) * frame[i];
        b += double(frame[i + lag]) * frame[i + lag];
    }
    return a > 0 && b > 0 ? cross / std::sqrt(a * b) : 0.0;
}

} // namespace

double medianPitchHz(const QVector<qint16> &samples, int sampleRate)
{
    if (sampleRate <= 0)
        return 0;
    const int frame = int(FrameSeconds * sampleRate);
    const int hop = int(HopSeconds * sampleRate);
    const int shortestLag = int(sampleRate / HighestHz);
    const int longestLag = int(sampleRate / LowestHz);
    // A rate below 100 Hz makes the hop 0, which would never advance; a too-short input would
    // leave no frames for max_element.
    if (samples.size() < frame || hop <= 0)
        return 0;

    std::vector<double> energies;
    for (qsizetype at = 0; at + frame <= samples.size(); at += hop)
        energies.push_back(energy(samples.constData() + at, frame));
    const double loudest = *std::max_element(energies.begin(), energies.end());

    std::vector<double> pitches;
    for (size_t f = 0; f < energies.size(); ++f) {
        // A loudest energy of 0 means all silence, so every frame is skipped.
        if (energies[f] < SpeechEnergyShare * loudest || loudest <= 0)
            continue;
        const qint16 *data = samples.constData() + qsizetype(f) * hop;
        std::vector<double> r(size_t(longestLag) + 1, 0.0);
        double best = 0;
        for (int lag = shortestLag; lag <= longestLag; ++lag) {
            r[size_t(lag)] = correlation(data, frame, lag);
            best = std::max(best, r[size_t(lag)]);
        }
        if (best < VoicedCorrelation)
            continue;
        // The first peak that comes close to the best one.
        for (int lag = shortestLag + 1; lag < longestLag; ++lag) {
            const double v = r[size_t(lag)];
            if (v >= OctaveTolerance * best && v >= r[size_t(lag - 1)] && v >= r[size_t(lag + 1)]) {
                pitches.push_back(double(sampleRate) / lag);
                break;
            }
        }
    }
    if (pitches.empty())
        return 0;
    // With an even count this takes the upper of the two middle values.
    std::nth_element(pitches.begin(), pitches.begin() + qsizetype(pitches.size() / 2), pitches.end());
    return pitches[pitches.size() / 2];
}

double wordsPerMinute(const SpeechUtterance &utterance)
{
    const QVector<qint16> &samples = utterance.samples;
    if (samples.isEmpty() || utterance.sampleRate <= 0)
        return 0;
    int peak = 0;
    for (const qint16 s : samples)
        peak = std::max(peak, std::abs(int(s)));
    const int threshold = std::max(1, int(peak * SilenceShare));
    qsizetype first = 0;
    while (first < samples.size() && std::abs(int(samples[first])) < threshold)
        ++first;
    qsizetype last = samples.size() - 1;
    // When every sample is quiet, first reaches the end, the span comes out as 0 seconds, and the
    // result is 0.
    while (last > first && std::abs(int(samples[last])) < threshold)
        --last;
    const qsizetype words = std::count_if(utterance.events.begin(), utterance.events.end(),
                                          [](const SpeechEvent &e) { return e.kind == SpeechEvent::Kind::Word; });
    const double seconds = double(last - first + 1) / utterance.sampleRate;
    return seconds > 0 ? words * 60.0 / seconds : 0;
}

} // namespace speech
