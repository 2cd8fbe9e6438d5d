/*
 * Turns one uniform draw from 0 to 32767 into the integer and float results. Every public function
 * goes through Draw, directly or through RandomFloat, and Draw uses the calling thread's own
 * generator, so threads share nothing but the seed counter.
 */
#include "System/Math/Random.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>

namespace OrvaneEngine
{
namespace
{
std::mt19937& Generator()
{
    // Threads started in the same nanosecond still get different seeds.
    static std::atomic<std::uint32_t> threadCounter{0};
    thread_local std::mt19937 generator = [] {
        const auto now = static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        std::seed_seq seed{static_cast<std::uint32_t>(now), static_cast<std::uint32_t>(now >> 32),
                           threadCounter.fetch_add(1, std::memory_order_relaxed)};
        return std::mt19937(seed);
    }();
    return generator;
}

int Draw()
{
    std::uniform_int_distribution<int> dist(0, 32767);
    return dist(Generator());
}
}

int RandomInteger() { return Draw(); }

int RandomIntegerRange(int a, int b)
{
    // Must come before the modulo below, since equal bounds give a width of 0.
    if (a == b)
        return a;
    // The width in 64 bits, so that wide ranges do not overflow.
    const int lo = std::min(a, b);
    const std::int64_t width = std::int64_t(std::max(a, b)) - lo;
    // For a = 5 and b = 2, lo is 2 and width 3, so a draw of 7 gives 2 + 7 % 3 = 3.
    return static_cast<int>(lo + Draw() % width);
}

float RandomFloat() { return static_cast<float>(Draw() / 32767.0); }

float RandomFloatRange(float a, float b) { return std::min(a, b) + RandomFloat() * std::fabs(b - a); }
}
