/*
 * Drives FrameRateController with a fake clock, so times are set by hand and the tests do not
 * wait. Advance stands for the work of a frame; Update then sleeps off what is left of the period
 * and takes the whole span, sleep included, as the frame time. The sleep moves the fake clock as
 * well, which is why it shows up in the measured time.
 */
#include "Core/FrameRateController.h"

#include "Support/FakeClock.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;
using namespace std::chrono_literals;
using OrvaneTest::FakeClock;

TEST(FrameRateController, StartsWithZeroFrameTimeAndUnitScale)
{
    FakeClock clock;
    FrameRateController frc(60, clock);
    EXPECT_EQ(frc.GetFixedDeltaTime(), 0.0f);
    EXPECT_EQ(frc.GetTimeScale(), 1.0f);
    EXPECT_EQ(frc.GetFrameRate(), 60u);
    EXPECT_FLOAT_EQ(frc.GetTimeLeft(), 1.0f / 60.0f);
}

TEST(FrameRateController, ShortFrameSleepsWholeMillisecondsThenMeasuresTheSleep)
{
    FakeClock clock;
    FrameRateController frc(60, clock);
    // A period at 60 frames is 16.67 ms; 10 ms of work leave 6.67, and the 6 ms slept make a frame
    // of 16 ms.
    clock.Advance(10ms);
    frc.Update();
    EXPECT_EQ(clock.Sleeps(), 1);
    EXPECT_EQ(clock.Slept(), 6ms); // 6.67 truncated
    EXPECT_NEAR(frc.GetFixedDeltaTime(), 0.016f, 1e-6f);
    // The next frame is measured from the end of this Update.
    EXPECT_NEAR(frc.GetTimeLeft(), 1.0f / 60.0f, 1e-6f);
}

TEST(FrameRateController, LongFrameDoesNotSleepAndIsPassedOnInFull)
{
    FakeClock clock;
    FrameRateController frc(60, clock);
    clock.Advance(40ms);
    EXPECT_LT(frc.GetTimeLeft(), 0.0f);
    frc.Update();
    EXPECT_EQ(clock.Sleeps(), 0);
    EXPECT_FLOAT_EQ(frc.GetFixedDeltaTime(), 0.04f);

    clock.Advance(3s);
    frc.Update();
    EXPECT_FLOAT_EQ(frc.GetFixedDeltaTime(), 3.0f);
}

TEST(FrameRateController, TimeScaleOnlyScalesTheDeltaTime)
{
    FakeClock clock;
    FrameRateController frc(60, clock);
    clock.Advance(40ms);
    frc.Update();
    frc.SetTimeScale(0.0f);
    EXPECT_EQ(frc.GetDeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(frc.GetFixedDeltaTime(), 0.04f);
    frc.SetTimeScale(2.5f);
    // 0.04 s times 2.5 is 0.1 s; a new scale takes effect without another Update.
    EXPECT_FLOAT_EQ(frc.GetDeltaTime(), 0.1f);
}

TEST(FrameRateController, FrameRateRoundTripsAndSetsThePeriod)
{
    FakeClock clock;
    FrameRateController frc(60, clock);
    frc.SetFrameRate(30);
    EXPECT_EQ(frc.GetFrameRate(), 30u);
    // No time has passed on the clock, so the full 33.33 ms period is left and 33 are slept.
    frc.Update();
    EXPECT_EQ(clock.Slept(), 33ms);
    EXPECT_NEAR(frc.GetTimeLeft(), 1.0f / 30.0f, 1e-6f);
    for (unsigned rate : {1u, 24u, 59u, 60u, 144u, 240u})
    {
        frc.SetFrameRate(rate);
        EXPECT_EQ(frc.GetFrameRate(), rate);
    }
}

TEST(FrameRateController, SleepThreadTruncatesAndIgnoresNonPositive)
{
    FakeClock clock;
    FrameRateController frc(60, clock);
    frc.SleepThread(16.6f);
    EXPECT_EQ(clock.Slept(), 16ms);
    frc.SleepThread(0.0f);
    frc.SleepThread(-5.0f);
    EXPECT_EQ(clock.Sleeps(), 1);
}
