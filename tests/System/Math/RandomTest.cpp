/*
 * Checks the ranges of the random functions, the rough uniformity of RandomInteger and the
 * independence of draws made on several threads. Range checks repeat many draws because a single
 * one proves little.
 */
#include "System/Math/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <thread>
#include <vector>

using namespace OrvaneEngine;

TEST(Random, DrawsStayInTheirRanges)
{
    // The sum can reach 100000 * 32767, about 3.3 billion, which overflows a 32-bit int.
    long long sum = 0;
    const int n = 100000;
    for (int i = 0; i < n; ++i)
    {
        const int d = RandomInteger();
        ASSERT_GE(d, 0);
        ASSERT_LE(d, 32767);
        sum += d;
        const float f = RandomFloat();
        ASSERT_GE(f, 0);
        ASSERT_LE(f, 1);
        // Reversed bounds are accepted and cover the same interval.
        const float fr = RandomFloatRange(5, 1);
        ASSERT_GE(fr, 1);
        ASSERT_LE(fr, 5);
    }
    // Uniform: the mean is 16383.5 with a standard error near 30.
    EXPECT_NEAR(double(sum) / n, 16383.5, 600);
}

TEST(Random, IntegerRangeTable)
{
    struct Case { int a, b, lo, hi; }; // expected in [lo, hi]
    // The upper bound is exclusive, so {3, 4} can give only 3. In the last row b - a does not fit
    // an int, and results stay within 32767 of the lower end.
    const Case cases[] = {
        {3, 4, 3, 3},
        {5, 5, 5, 5},      // empty range gives a
        {-7, -7, -7, -7},
        {-10, 10, -10, 9},
        {10, 2, 2, 9},     // reversed: [b, a)
        {INT_MIN, INT_MAX, INT_MIN, INT_MIN + 32767},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 2000; ++i)
        {
            const int r = RandomIntegerRange(c.a, c.b);
            ASSERT_GE(r, c.lo) << c.a << ", " << c.b;
            ASSERT_LE(r, c.hi) << c.a << ", " << c.b;
        }
}

TEST(RandomConcurrency, ManyThreadsDrawIndependently)
{
    constexpr int kThreads = 8;
    constexpr int kDraws = 20000;
    std::vector<std::vector<int>> firsts(kThreads);
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed.
    std::vector<int> outOfRange(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &firsts, &outOfRange] {
            for (int i = 0; i < kDraws; ++i)
            {
                const int d = RandomInteger();
                const int r = RandomIntegerRange(-3, 9);
                const float f = RandomFloatRange(-1, 1);
                outOfRange[t] += d < 0 || d > 32767 || r < -3 || r >= 9 || f < -1 || f > 1;
                if (i < 32)
                    firsts[t].push_back(d);
            }
        });
    // The results may be read only after every thread has been joined.
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(outOfRange[t], 0);
    // Every thread has its own seed: no two threads see the same sequence.
    std::sort(firsts.begin(), firsts.end());
    // Sorting has put equal sequences side by side, so comparing neighbours is enough.
    EXPECT_EQ(std::adjacent_find(firsts.begin(), firsts.end()), firsts.end());
}
