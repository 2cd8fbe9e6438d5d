/*
 * Converts the engine's Vec3 to FMOD's vector type, component by component.
 */
#pragma once

#include "Platform/Audio/FmodCommon.h"
#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
inline FMOD_VECTOR ToFmodVector(const Vec3& v)
{
    return {v.x, v.y, v.z};
}
}
