#pragma once

#include "Platform/Clock.h"

namespace OrvaneEngine
{
// Paces frames to a target rate, measures the frame time the systems receive and holds
// the global time scale. Main thread, except SleepThread.
class FrameRateController
{
public:
    explicit FrameRateController(unsigned frameRate = 60);
    FrameRateController(unsigned frameRate, Clock& clock);

    float GetFixedDeltaTime() const { return m_frameTime; }
    float GetDeltaTime() { return m_timeScale * m_frameTime; }
    // Negative once the frame is over its period.
    float GetTimeLeft() const;
    unsigned GetFrameRate();
    void SetFrameRate(unsigned rate);
    float GetTimeScale() const { return m_timeScale; }
    // Not clamped: 0 stops scaled time.
    void SetTimeScale(float scale) { m_timeScale = scale; }

    // Sleeps out the rest of the frame period, then measures the frame from the end of
    // the last Update to now, sleep included, without upper bound.
    void Update();
    // Sleeps for the whole milliseconds of the argument when it is above 0.
    void SleepThread(float milliseconds);

private:
    static float Seconds(Clock::TimePoint::duration d);

    float m_frameTime = 0.0f;
    float m_framePeriod;
    float m_timeScale = 1.0f;
    Clock::TimePoint m_lastTime;
    Clock* m_clock;
};
}
