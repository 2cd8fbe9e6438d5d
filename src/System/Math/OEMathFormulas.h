#pragma once

#include "Core/Assert.h"

#include <cmath>
#include <functional>

namespace OrvaneEngine
{
// (1 - t)·a + t·b with two fused multiply-adds; t is not clamped.
template <typename T>
T Lerp(const T& a, const T& b, const T& t)
{
    return std::fma(t, b, std::fma(-t, a, a));
}

// A reference to lo, hi or v itself; lo above hi is a broken invariant.
template <typename T, typename Compare = std::less<T>>
const T& Clamp(const T& v, const T& lo, const T& hi, Compare comp = Compare())
{
    OE_ASSERT(!comp(hi, lo));
    return comp(v, lo) ? lo : comp(hi, v) ? hi : v;
}
}
