#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

// Times first() and second() alternately in every iteration, so that the load of a shared
// machine weighs on the two alike. The counters give each one's time per iteration, in the
// unit that scale (from seconds) names, and the ratio of the first to the second.
template <typename First, typename Second>
void TimeAlternately(benchmark::State& state, const std::string& firstName, First&& first,
                     const std::string& secondName, Second&& second, double scale, const std::string& unit)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration firstTime{}, secondTime{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        first();
        const auto middle = Clock::now();
        second();
        const auto end = Clock::now();
        firstTime += middle - start;
        secondTime += end - middle;
    }
    const double runs = static_cast<double>(state.iterations());
    const double a = std::chrono::duration<double>(firstTime).count();
    const double b = std::chrono::duration<double>(secondTime).count();
    state.counters[firstName + " " + unit] = a / runs * scale;
    state.counters[secondName + " " + unit] = b / runs * scale;
    state.counters["ratio"] = a / b;
}
