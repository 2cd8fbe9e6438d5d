#pragma once

#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
// One point of a contact manifold, in world space.
struct Contact
{
    Vec3 point;
    float penetration = 0;
    // The solver's sums over one step's passes: x normal, y tangent, z bitangent. Every
    // manifold starts from zero: nothing is carried between steps.
    Vec3 accumulatedImpulse;

    Contact() = default;
};
}
