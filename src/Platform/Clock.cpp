/*
 * Supplies one process-wide clock over the standard steady clock and thread sleep; it has no
 * state, so callers can share it.
 */
#include "Platform/Clock.h"

#include <thread>

namespace OrvaneEngine
{
namespace
{
class SteadyClock final : public Clock
{
public:
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
    void SleepFor(std::chrono::milliseconds duration) override
    {
        std::this_thread::sleep_for(duration);
    }
};
}

Clock& Clock::Steady()
{
    static SteadyClock clock;
    return clock;
}
}
