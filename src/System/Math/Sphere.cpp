/*
 * Builds spheres and tests points by squared distance, without a square root.
 */
#include "System/Math/Sphere.h"

namespace OrvaneEngine
{
Sphere::Sphere(Vec3 c, float r) : radius(r), center(c) {}

bool Sphere::CheckCollision(Vec3 p) const { return radius * radius >= (p - center).LengthSqr(); }
}
