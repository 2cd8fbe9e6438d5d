#pragma once

#include "Core/OEGORef.h"
#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
// One object a ray met, and where (world space).
class RayCastHit
{
public:
    RayCastHit() = default;
    RayCastHit(OEGORef object, Vec3 position) : m_object(object), m_position(position) {}

    OEGORef GetHitObject() const { return m_object; }
    Vec3 GetCollidedPosition() const { return m_position; }

private:
    OEGORef m_object;
    Vec3 m_position;
};
}
