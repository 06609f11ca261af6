#pragma once

#include <array>

namespace progress {

// How well the learner knew a question. The quiz asks only "Knew it" (Good) and
// "Missed it" (Again); the other two grades keep the scheduler whole.
enum class Grade { Again = 1, Hard = 2, Good = 3, Easy = 4 };

// What the scheduler knows of one question's memory: how many days it takes to
// fall to 90 % recall (stability) and how hard it is to make it last longer
// (difficulty, 1 to 10).
struct MemoryState
{
    double stability = 0;
    double difficulty = 0;
};

// The Free Spaced Repetition Scheduler, version 5, with its published default
// weights (open-spaced-repetition, "The Algorithm"). A pure calculation: the
// caller says how many days have passed since the last review.
class Scheduler
{
public:
    using Weights = std::array<double, 19>;
    static const Weights DefaultWeights;
    // The share of questions the learner should still know when one falls due.
    static constexpr double DefaultRetention = 0.9;
    // No question waits longer than a hundred years.
    static constexpr double MaximumIntervalDays = 36500;

    explicit Scheduler(double desiredRetention = DefaultRetention, const Weights &weights = DefaultWeights);

    // The state after a question's first review.
    MemoryState first(Grade grade) const;
    // The state after a later review, elapsedDays after the one before.
    MemoryState next(const MemoryState &state, double elapsedDays, Grade grade) const;

    // The chance of recalling a question elapsedDays after its last review.
    double retrievability(double elapsedDays, double stability) const;
    // Days from a review until the question falls due.
    double intervalDays(double stability) const;

private:
    double initialStability(Grade grade) const;
    double initialDifficulty(Grade grade) const;
    double nextDifficulty(double difficulty, Grade grade) const;
    double stabilityAfterRecall(const MemoryState &state, double recall, Grade grade) const;
    double stabilityAfterLapse(const MemoryState &state, double recall) const;
    double sameDayStability(double stability, Grade grade) const;

    double m_retention;
    Weights m_w;
};

} // namespace progress
