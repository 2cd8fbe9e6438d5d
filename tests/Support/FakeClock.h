/*
 * Time here is an atomic count of nanoseconds that Advance moves; SleepFor adds its duration to it
 * and returns at once, so waiting code runs without real delay and its sleeps can be checked
 * afterwards.
 */
#pragma once

#include "Platform/Clock.h"

#include <atomic>
#include <chrono>

namespace OrvaneTest
{
// A clock that moves only when told to, or when something sleeps on it.
class FakeClock final : public OrvaneEngine::Clock
{
public:
    TimePoint Now() const override { return TimePoint(std::chrono::nanoseconds(m_ns.load())); }
    void SleepFor(std::chrono::milliseconds duration) override
    {
        ++m_sleeps;
        m_sleptNs += std::chrono::nanoseconds(duration).count();
        Advance(duration);
    }

    void Advance(std::chrono::nanoseconds d) { m_ns += d.count(); }
    int Sleeps() const { return m_sleeps; }
    std::chrono::nanoseconds Slept() const { return std::chrono::nanoseconds(m_sleptNs.load()); }

private:
    // One second, so the first reading is not zero.
    std::atomic<long long> m_ns{1'000'000'000};
    std::atomic<int> m_sleeps{0};
    std::atomic<long long> m_sleptNs{0};
};
}
