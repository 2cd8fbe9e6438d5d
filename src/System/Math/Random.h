#pragma once

// Uniform random numbers, safe to call from any thread: each thread draws from its own
// generator, seeded on its first draw from the clock and a per-thread counter, so runs
// are not reproducible.
namespace OrvaneEngine
{
// 0 to 32767 inclusive.
int RandomInteger();
// In [min(a, b), max(a, b)); a == b gives a.
int RandomIntegerRange(int a, int b);
// 0 to 1 inclusive.
float RandomFloat();
// In [min(a, b), max(a, b)].
float RandomFloatRange(float a, float b);
}
