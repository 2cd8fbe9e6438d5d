/*
 * Holds frames to a period by sleeping and measures how long each one took. Update reads the
 * clock, sleeps off what is left of the period and moves m_lastTime to the reading it measured
 * with, so successive frames leave no gap between them.
 */
#include "Core/FrameRateController.h"

namespace OrvaneEngine
{
FrameRateController::FrameRateController(unsigned frameRate)
    : FrameRateController(frameRate, Clock::Steady())
{
}

FrameRateController::FrameRateController(unsigned frameRate, Clock& clock)
    : m_framePeriod(1.0f / static_cast<float>(frameRate)), m_lastTime(clock.Now()), m_clock(&clock)
{
}

float FrameRateController::Seconds(Clock::TimePoint::duration d)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return static_cast<float>(ns) / 1000000000.0f;
}

float FrameRateController::GetTimeLeft() const
{
    return m_framePeriod - Seconds(m_clock->Now() - m_lastTime);
}

unsigned FrameRateController::GetFrameRate()
{
    // The cast truncates, so 0.5 is added to bring a quotient such as 59.99 back to 60.
    return static_cast<unsigned>(1.0f / m_framePeriod + 0.5f);
}

void FrameRateController::SetFrameRate(unsigned rate)
{
    m_framePeriod = 1.0f / static_cast<float>(rate);
}

void FrameRateController::Update()
{
    const Clock::TimePoint now = m_clock->Now();
    const float elapsed = Seconds(now - m_lastTime);
    if (m_framePeriod > elapsed)
    {
        // At 60 frames per second with 10 ms gone, about 6.67 ms remain and the sleep asks for 6.
        SleepThread((m_framePeriod - elapsed) * 1000.0f);
        const Clock::TimePoint after = m_clock->Now();
        m_frameTime = Seconds(after - m_lastTime);
        m_lastTime = after;
    }
    else
    {
        m_frameTime = elapsed;
        m_lastTime = now;
    }
}

void FrameRateController::SleepThread(float milliseconds)
{
    if (milliseconds > 0.0f)
        m_clock->SleepFor(std::chrono::milliseconds(static_cast<long long>(milliseconds)));
}
}
