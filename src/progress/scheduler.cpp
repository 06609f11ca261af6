#include "progress/scheduler.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace progress {

namespace {

// The forgetting curve R(t, S) = (1 + Factor * t / S)^Decay, whose constants
// make R(S, S) = 90 %.
constexpr double Decay = -0.5;
constexpr double Factor = 19.0 / 81.0;

// Stability never falls below a quarter of an hour: a question missed many
// times still waits a little before it is asked again.
constexpr double MinimumStability = 0.01;

double grade(Grade g)
{
    return static_cast<double>(static_cast<int>(g));
}

double clampDifficulty(double d)
{
    return std::clamp(d, 1.0, 10.0);
}

} // namespace

const Scheduler::Weights Scheduler::DefaultWeights = {
    0.40255, 1.18385, 3.173, 15.69105, 7.1949, 0.5345, 1.4604, 0.0046, 1.54575, 0.1192,
    1.01925, 1.9395, 0.11, 0.29605, 2.2698, 0.2315, 2.9898, 0.51655, 0.6621,
};

Scheduler::Scheduler(double desiredRetention, const Weights &weights)
    : m_retention(desiredRetention), m_w(weights)
{
    assert(desiredRetention > 0 && desiredRetention < 1);
}

MemoryState Scheduler::first(Grade g) const
{
    return {initialStability(g), initialDifficulty(g)};
}

MemoryState Scheduler::next(const MemoryState &state, double elapsedDays, Grade g) const
{
    elapsedDays = std::max(0.0, elapsedDays);
    MemoryState after;
    // Reviews less than a day apart test short-term memory, which the
    // long-term formulas do not describe.
    if (elapsedDays < 1.0) {
        after.stability = sameDayStability(state.stability, g);
    } else {
        const double recall = retrievability(elapsedDays, state.stability);
        after.stability = g == Grade::Again ? stabilityAfterLapse(state, recall)
                                            : stabilityAfterRecall(state, recall, g);
    }
    after.stability = std::clamp(after.stability, MinimumStability, MaximumIntervalDays);
    after.difficulty = nextDifficulty(state.difficulty, g);
    return after;
}

double Scheduler::retrievability(double elapsedDays, double stability) const
{
    return std::pow(1.0 + Factor * std::max(0.0, elapsedDays) / stability, Decay);
}

double Scheduler::intervalDays(double stability) const
{
    const double days = stability / Factor * (std::pow(m_retention, 1.0 / Decay) - 1.0);
    return std::clamp(days, 0.0, MaximumIntervalDays);
}

double Scheduler::initialStability(Grade g) const
{
    return std::max(m_w[static_cast<int>(g) - 1], 0.1);
}

double Scheduler::initialDifficulty(Grade g) const
{
    return clampDifficulty(m_w[4] - std::exp(m_w[5] * (grade(g) - 1.0)) + 1.0);
}

double Scheduler::nextDifficulty(double difficulty, Grade g) const
{
    const double moved = difficulty - m_w[6] * (grade(g) - 3.0);
    // Mean reversion towards the difficulty of a question first known easily,
    // so that a run of misses does not pin a question at the top for good.
    return clampDifficulty(m_w[7] * initialDifficulty(Grade::Easy) + (1.0 - m_w[7]) * moved);
}

double Scheduler::stabilityAfterRecall(const MemoryState &state, double recall, Grade g) const
{
    const double hardPenalty = g == Grade::Hard ? m_w[15] : 1.0;
    const double easyBonus = g == Grade::Easy ? m_w[16] : 1.0;
    return state.stability
        * (1.0
           + std::exp(m_w[8]) * (11.0 - state.difficulty) * std::pow(state.stability, -m_w[9])
               * (std::exp(m_w[10] * (1.0 - recall)) - 1.0) * hardPenalty * easyBonus);
}

double Scheduler::stabilityAfterLapse(const MemoryState &state, double recall) const
{
    const double lapsed = m_w[11] * std::pow(state.difficulty, -m_w[12])
        * (std::pow(state.stability + 1.0, m_w[13]) - 1.0) * std::exp(m_w[14] * (1.0 - recall));
    // Forgetting never leaves a memory steadier than it was.
    return std::min(lapsed, state.stability / std::exp(m_w[17] * m_w[18]));
}

double Scheduler::sameDayStability(double stability, Grade g) const
{
    return stability * std::exp(m_w[17] * (grade(g) - 3.0 + m_w[18]));
}

} // namespace progress
