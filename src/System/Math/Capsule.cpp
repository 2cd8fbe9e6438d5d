#include "System/Math/Capsule.h"

namespace OrvaneEngine
{
Capsule::Capsule(float r, const Vec3& c, const Vec3& a) : radius(r), halfLength(0), center(c), axis(a)
{
}
}
