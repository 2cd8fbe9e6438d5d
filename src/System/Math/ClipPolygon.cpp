/*
 * Walks the closed polygon once, writing to out, which must not overlap in because later input is
 * still being read.
 */
#include "System/Math/ClipPolygon.h"

namespace OrvaneEngine
{
int ClipPolygon(const Vec3* in, int count, const Vec3& n, float d, Vec3* out, int capacity,
                bool onPlaneAsItself)
{
    int emitted = 0;
    for (int k = 0; k < count && emitted < capacity; ++k)
    {
        const Vec3& a = in[k];
        const Vec3& b = in[(k + 1) % count];
        const float da = n * a, db = n * b;
        const float num = d - da;
        // When da equals db the division gives infinity or NaN, which fails the range test.
        const float t = (onPlaneAsItself && num == 0) ? 0.0f : num / (db - da);
        if (t >= 0 && t <= 1)
            out[emitted++] = a + (b - a) * t;
        if (db < d && emitted < capacity)
            out[emitted++] = b;
    }
    return emitted;
}
}
