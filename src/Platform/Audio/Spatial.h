#pragma once

#include "Platform/Audio/FmodCommon.h"

#include <algorithm>
#include <cmath>

// 3D attenuation and direction. The frame is left-handed: x right, y up,
// z forward, with right = up x forward. For the engine's camera, whose rotation
// columns are (right, up, forward) on screen, that right is column 0.

namespace OrvaneEngine::SoundLayer
{
// True for null (a value left unchanged) or a vector of finite numbers.
inline bool IsFinite(const FMOD_VECTOR* v)
{
    return v == nullptr || (std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
}

inline FMOD_VECTOR Sub(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline float Dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline FMOD_VECTOR Cross(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Unit right axis of a listener; zero when forward and up are degenerate.
inline FMOD_VECTOR ListenerRight(const FMOD_VECTOR& forward, const FMOD_VECTOR& up)
{
    const FMOD_VECTOR r = Cross(up, forward);
    const float length = std::sqrt(Dot(r, r));
    if (!(length > 1e-12f))
        return {0.0f, 0.0f, 0.0f};
    return {r.x / length, r.y / length, r.z / length};
}

// Gain at distance d. Inverse: min / (min + scale (d - min)); linear: 1 at min
// falling to 0 at max. Both hold their value beyond max.
inline float DistanceGain(FMOD_MODE mode, float d, float minDistance, float maxDistance, float rolloffScale)
{
    d = std::clamp(d, minDistance, std::max(minDistance, maxDistance));
    if ((mode & FMOD_3D_LINEARROLLOFF) != 0)
    {
        if (maxDistance <= minDistance)
            return d <= minDistance ? 1.0f : 0.0f;
        return (maxDistance - d) / (maxDistance - minDistance);
    }
    const float denominator = minDistance + rolloffScale * (d - minDistance);
    return denominator > 0.0f ? std::min(1.0f, minDistance / denominator) : 1.0f;
}

// Constant-power pan: -1 left, 0 centre (both 0.707), +1 right.
inline void PanGains(float pan, float& left, float& right)
{
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * 0.78539816f;
    left = std::cos(angle);
    right = std::sin(angle);
}
}
