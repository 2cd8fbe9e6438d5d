#include "System/Math/Sphere.h"

namespace OrvaneEngine
{
Sphere::Sphere(Vec3 c, float r) : radius(r), center(c) {}

bool Sphere::CheckCollision(Vec3 p) const { return radius * radius >= (p - center).LengthSqr(); }

bool Sphere::CheckCollision(Sphere o) const
{
    const float r = radius + o.radius;
    return r * r >= (o.center - center).LengthSqr();
}

Collision Sphere::GetCollision(Sphere o) const
{
    Collision result;
    const float r = radius + o.radius;
    const Vec3 v = o.center - center;
    if (r * r < v.LengthSqr())
        return result;
    float d = 0;
    if (v != Vec3(0, 0, 0))
    {
        d = v.Length();
        result.collisionNormal = v / d;
    }
    else
    {
        result.collisionNormal = Vec3(0, 1, 0);
    }
    result.contactCount = 1;
    result.contacts[0].point = center + v * 0.5f;
    result.contacts[0].penetration = r - d;
    result.penetration = r - d;
    return result;
}
}
