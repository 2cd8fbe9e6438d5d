#pragma once

#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
// One point of a contact manifold, in world space.
struct Contact
{
    Vec3 point;
    float penetration = 0;

    Contact() = default;
};
}
