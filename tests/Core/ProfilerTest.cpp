/*
 * Times named sections of registered types on a clock that the test moves by hand, then reads the
 * accumulated seconds back through the profiler's table. A type has to be registered before its
 * sections are timed, and each type keeps its own set of names. The single-threaded cases that
 * check times advance a fake clock between begin, resume and end, so the expected sums are known
 * in advance. The concurrent case swaps in a clock that runs separately on each thread, then adds
 * up what all the threads recorded.
 */
#include "Core/Profiler.h"

#include "Support/FakeClock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace OrvaneEngine;
using namespace std::chrono_literals;
using OrvaneTest::FakeClock;

namespace
{
struct Timed
{
};
struct NeverRegistered
{
};

// The result of find is dereferenced unchecked, so the type must already be registered. Reading a
// name that has no section yet adds it at zero, so this helper can change the record it reads.
float Section(Profiler& profiler, TypeInfo type, const std::string& name)
{
    return profiler.GetTable().find(type)->second->GetSectionTime(name);
}
}

TEST(Profiler, BeginResumeEndAccumulate)
{
    FakeClock clock;
    Profiler profiler(clock);
    profiler.Register<Timed>();

    profiler.BeginSection<Timed>("Update");
    clock.Advance(10ms);
    profiler.EndSection<Timed>("Update");
    EXPECT_NEAR(Section(profiler, typeid(Timed), "Update"), 0.01f, 1e-6f);

    // Resume keeps the 0.01 s already recorded, so another 10 ms makes 0.02 s.
    profiler.ResumeSection<Timed>("Update");
    clock.Advance(10ms);
    profiler.EndSection<Timed>("Update");
    EXPECT_NEAR(Section(profiler, typeid(Timed), "Update"), 0.02f, 1e-6f);

    // Begin drops the old total at once: the 0.02 s reads as zero before the section is ended.
    profiler.BeginSection<Timed>("Update");
    EXPECT_EQ(Section(profiler, typeid(Timed), "Update"), 0.0f);
}

TEST(Profiler, EmptyNameSumsAndUnknownNameIsAddedAtZero)
{
    FakeClock clock;
    Profiler profiler(clock);
    profiler.Register<Timed>();
    profiler.BeginSection<Timed>("A");
    clock.Advance(250ms);
    profiler.EndSection<Timed>("A");
    profiler.BeginSection<Timed>("B");
    clock.Advance(500ms);
    profiler.EndSection<Timed>("B");

    EXPECT_FLOAT_EQ(Section(profiler, typeid(Timed), ""), 0.75f);
    // The cast gives access to the totals map, which shows that the read of "Never" below really
    // stored an entry and did not just return zero.
    auto& record = static_cast<Profiler::PerformanceTables&>(
        *profiler.GetTable().find(typeid(Timed))->second);
    EXPECT_EQ(Section(profiler, typeid(Timed), "Never"), 0.0f);
    EXPECT_EQ(record.totals.count("Never"), 1u);
}

TEST(Profiler, UnregisteredTypeIsNotTimedAndNotInserted)
{
    Profiler profiler;
    profiler.Register<Timed>();
    // None of the three calls may create a record, so the table still holds just the Timed entry
    // afterwards.
    profiler.BeginSection<NeverRegistered>("Update");
    profiler.ResumeSection<NeverRegistered>("Update");
    profiler.EndSection<NeverRegistered>("Update");
    EXPECT_EQ(profiler.GetTable().size(), 1u);
    EXPECT_EQ(profiler.GetTable().find(typeid(NeverRegistered)), profiler.GetTable().end());
}

TEST(Profiler, RegisteringTwiceKeepsTheFirstRecord)
{
    FakeClock clock;
    Profiler profiler(clock);
    profiler.Register<Timed>();
    profiler.BeginSection<Timed>("A");
    clock.Advance(1s);
    profiler.EndSection<Timed>("A");
    // A second registration that replaced the record would lose the second already measured for
    // "A".
    profiler.Register<Timed>();
    EXPECT_EQ(profiler.GetTable().size(), 1u);
    EXPECT_FLOAT_EQ(Section(profiler, typeid(Timed), "A"), 1.0f);
}

namespace
{
// Each thread lives on its own time line, so every total is exact whatever the interleaving.
class ThreadClock final : public Clock
{
public:
    TimePoint Now() const override { return TimePoint(std::chrono::nanoseconds(t_ns)); }
    // Nothing really sleeps. The calling thread's own time moves forward, so 1 ms here is exactly
    // 1,000,000 ns for that thread.
    void SleepFor(std::chrono::milliseconds d) override { t_ns += std::chrono::nanoseconds(d).count(); }

private:
    static thread_local long long t_ns;
};
thread_local long long ThreadClock::t_ns = 0;
}

TEST(ProfilerConcurrency, TotalsFromManyThreads)
{
    ThreadClock clock;
    Profiler profiler(clock);
    profiler.Register<Timed>();
    profiler.Register<NeverRegistered>();

    constexpr int kThreads = 6;
    constexpr int kRounds = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            const std::string own = "Thread" + std::to_string(t);
            // This first pair starts the thread's section with no time in it, because the clock
            // does not move between the two calls.
            profiler.BeginSection<Timed>(own);
            profiler.EndSection<Timed>(own);
            for (int i = 0; i < kRounds; ++i)
            {
                profiler.ResumeSection<Timed>(own);
                clock.SleepFor(1ms);
                profiler.EndSection<Timed>(own);
                // Shared names and first uses race with the other threads.
                profiler.ResumeSection<NeverRegistered>("Shared" + std::to_string(i % 7));
                // i % 7 runs from 0 to 6, so all the threads together create seven names, the
                // count checked at the end.
                profiler.EndSection<NeverRegistered>("Shared" + std::to_string(i % 7));
            }
        });
    }
    // The totals are read after every thread has been joined, so no section is still being
    // written.
    for (auto& thread : threads)
        thread.join();

    // 400 rounds of 1 ms give 0.4 s for each thread. The tolerance leaves room for float rounding
    // over many additions.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_NEAR(Section(profiler, typeid(Timed), "Thread" + std::to_string(t)), 0.4f, 1e-4f);
    EXPECT_NEAR(Section(profiler, typeid(Timed), ""), 0.4f * kThreads, 1e-3f);
    auto& shared = static_cast<Profiler::PerformanceTables&>(
        *profiler.GetTable().find(typeid(NeverRegistered))->second);
    EXPECT_EQ(shared.totals.size(), 7u);
}
