#pragma once

#include <chrono>

namespace OrvaneEngine
{
// The monotonic clock and the sleeps that frame pacing, recordings and timers use; tests
// substitute a clock of their own.
class Clock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint Now() const = 0;
    virtual void SleepFor(std::chrono::milliseconds duration) = 0;

    // The machine's steady clock; safe from every thread.
    static Clock& Steady();
};
}
