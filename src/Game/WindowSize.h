#pragma once

namespace OrvaneEngine
{
// A requested window size as the window's 16-bit size: toward zero, then into 1..32767, so
// that no size wraps to a negative or zero one.
inline short ToWindowSize(double size)
{
    if (!(size >= 1.0)) // NaN too
        return 1;
    if (size >= 32767.0)
        return 32767;
    return static_cast<short>(size);
}
}
