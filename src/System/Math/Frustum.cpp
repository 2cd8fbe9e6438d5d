#include "System/Math/Frustum.h"

#include "System/Math/AABB.h"
#include "System/Math/OBB.h"
#include "System/Math/Sphere.h"

using OrvaneEngine::AABB;
using OrvaneEngine::OBB;
using OrvaneEngine::Sphere;
using OrvaneEngine::Vec3;

namespace
{
constexpr float kPointTolerance = 0.001f;

// Runs the plane test over planes 0 to 5 and answers `stopOn` at the first plane that gives
// it; otherwise -1 when every plane has the shape behind it, else `otherwise`.
template <typename PlaneTest>
int WalkPlanes(const Plane (&planes)[6], int stopOn, int otherwise, PlaneTest test)
{
    int behind = 0;
    for (const Plane& plane : planes)
    {
        const int r = test(plane);
        if (r == stopOn)
            return stopOn;
        behind += r == -1;
    }
    return behind == 6 ? -1 : otherwise;
}
}

Frustum::Frustum(const Vec3* c, const Plane& p0, const Plane& p1, const Plane& p2, const Plane& p3,
                 const Plane& p4, const Plane& p5)
    : planes{p0, p1, p2, p3, p4, p5}
{
    for (int i = 0; i < 8; ++i)
        corners[i] = c[i];
}

Frustum::Frustum(const Vec3* c)
{
    for (int i = 0; i < 8; ++i)
        corners[i] = c[i];
    BuildPlanes(c);
}

Frustum& Frustum::operator=(const Vec3 (&c)[8])
{
    BuildPlanes(c);
    return *this;
}

void Frustum::BuildPlanes(const Vec3* c)
{
    // With the camera's corner order every normal points out of the volume.
    planes[0] = Plane(c[0], (c[3] - c[0]) ^ (c[1] - c[0]));
    planes[1] = Plane(c[4], (c[5] - c[4]) ^ (c[7] - c[4]));
    planes[2] = Plane(c[0], (c[4] - c[0]) ^ (c[3] - c[0]));
    planes[3] = Plane(c[1], (c[2] - c[1]) ^ (c[5] - c[1]));
    planes[4] = Plane(c[0], (c[1] - c[0]) ^ (c[4] - c[0]));
    planes[5] = Plane(c[3], (c[7] - c[3]) ^ (c[2] - c[3]));
}

int Frustum::CheckCollision(const Vec3& p) const
{
    return WalkPlanes(planes, 0, 1,
                      [&](const Plane& plane) { return plane.CheckCollision(p, kPointTolerance); });
}

int Frustum::CheckCollision(const Sphere& s) const
{
    // A sphere crossing the extension of any plane counts as possibly visible.
    return WalkPlanes(planes, 0, 1, [&](const Plane& plane) { return plane.CheckCollision(s); });
}

int Frustum::CheckCollision(const AABB& b, unsigned int& hint) const
{
    // Plane (hint mod 6 + k) mod 6 for k = 0..5 visits all six even where hint + k wraps
    // around the unsigned range; the stored hint keeps counting from the caller's value.
    const unsigned int first = hint % 6;
    int behind = 0;
    for (unsigned int k = 0; k < 6; ++k)
    {
        const int r = planes[(first + k) % 6].CheckCollision(b, nullptr);
        if (r == 1)
        {
            hint += k;
            return 1;
        }
        behind += r == -1;
    }
    return behind == 6 ? -1 : 0;
}

int Frustum::CheckCollision(const OBB& b) const
{
    return WalkPlanes(planes, 1, 0, [&](const Plane& plane) { return plane.CheckCollision(b); });
}
