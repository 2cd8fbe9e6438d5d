/*
 * Tests an oriented box against points, spheres, capsules and other boxes by carrying the other
 * shape into the box's frame, where the box is axis-aligned around the origin and AABB can do the
 * work. The way in is the transpose of rotation, which is its inverse only while its columns stay
 * perpendicular and of unit length. Contacts found there return to world space through ToWorld or
 * FaceContact. For box pairs each box serves as the frame in turn, and the depths decide which
 * contact is reported.
 */
#include "System/Math/OBB.h"

#include "System/Math/AABB.h"
#include "System/Math/BoxCorners.h"
#include "System/Math/Capsule.h"
#include "System/Math/Sphere.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace OrvaneEngine
{
namespace
{
// A contact found in the box's frame, carried back to world space.
Collision ToWorld(const OBB& frame, Collision c)
{
    // The normal is a direction, so it is only rotated, while contact points also need the box's
    // position; the depth stays valid because a rotation preserves lengths.
    c.collisionNormal = frame.rotation * c.collisionNormal;
    for (unsigned i = 0; i < c.contactCount; ++i)
        c.contacts[i].point = frame.rotation * c.contacts[i].point + frame.position;
    return c;
}
}

OBB::OBB() : scale(1, 1, 1), position(0, 0, 0) {}

void OBB::SetRotation(const Vec3& euler) { rotation = Mat3x3::Rotation(euler); }

bool OBB::CheckCollision(const Vec3& p) const
{
    const Vec3 local = rotation.Transpose() * (p - position);
    return std::fabs(local.x) <= scale.x + 0.001f && std::fabs(local.y) <= scale.y + 0.001f &&
           std::fabs(local.z) <= scale.z + 0.001f;
}

std::vector<Vec3> OBB::GetEdgePoints() const
{
    std::vector<Vec3> corners = AABB(Vec3(0, 0, 0), scale).GetEdgePoints();
    for (Vec3& c : corners)
        c = position + rotation * c;
    return corners;
}

bool OBB::CheckCollision(const Sphere& s) const
{
    const Vec3 d = s.center - position;
    // Clamping each local coordinate to the half extents gives the box point nearest the sphere's
    // centre; a centre inside the box stays where it is. With half extents of 1, a centre at local
    // (3, 0, 0) clamps to (1, 0, 0), so a radius of 2 just touches and counts.
    Vec3 l = rotation.Transpose() * d;
    for (int i = 0; i < 3; ++i)
    {
        // Indexing from x needs Vec3 to hold x, y and z as consecutive floats.
        float& li = (&l.x)[i];
        const float hi = (&scale.x)[i];
        if (std::fabs(li) > hi)
            li = li > 0 ? hi : -hi;
    }
    return s.radius * s.radius >= (d - rotation * l).LengthSqr();
}

Collision OBB::GetCollision(const Sphere& s) const
{
    const Sphere local(rotation.Transpose() * (s.center - position), s.radius);
    return ToWorld(*this, AABB(Vec3(0, 0, 0), scale).GetCollision(local));
}

Collision OBB::GetCollision(const Capsule& c) const
{
    const Mat3x3 toLocal = rotation.Transpose();
    // The centre is a point and is shifted and rotated; the axis is a direction and is only
    // rotated.
    Capsule local(c.radius, toLocal * (c.center - position), toLocal * c.axis);
    local.halfLength = c.halfLength;
    const Collision result = local.GetCollision(AABB(Vec3(0, 0, 0), scale));
    if (result.penetration < 0)
        return result;
    return ToWorld(*this, result);
}

namespace
{
// Box b seen from the frame of box a: its corners, face normals and axes.
struct BoxInFrame
{
    Vec3 corners[8];
    Vec3 normals[6];
    Vec3 axes[3];

    BoxInFrame(const OBB& a, const OBB& b)
    {
        const Mat3x3 toA = a.rotation.Transpose();
        for (int k = 0; k < 8; ++k)
        {
            corners[k] = toA * (b.position + b.rotation * BoxCornerOffset(k, b.scale) - a.position);
        }
        for (int j = 0; j < 3; ++j)
        {
            // Axes are directions, so the two positions play no part; normals 2j and 2j + 1 are
            // the opposite faces on axis j.
            axes[j] = toA * b.rotation.GetCol3(j);
            normals[2 * j] = axes[j];
            normals[2 * j + 1] = -axes[j];
        }
    }
};

// Face contact with `ref` as the reference box, mapped to world space.
Collision FaceContact(const OBB& ref, BoxInFrame& other, float penetration, int incident,
                      int reference)
{
    const std::vector<ContactPoint> pts =
        AABB(Vec3(0, 0, 0), ref.scale).ClipFace(other.corners, penetration, incident, reference);
    Collision result;
    for (const ContactPoint& p : pts)
        result.AddContact(ref.rotation * p.point + ref.position, std::fabs(p.depth));
    result.collisionNormal = ref.rotation * BoxFaceNormal(reference);
    result.penetration = penetration;
    return result;
}
}

Collision OBB::GetCollisionNew(const OBB& other, unsigned int, unsigned int) const
{
    BoxInFrame bInA(*this, other);
    BoxInFrame aInB(other, *this);
    const AABB boxA(Vec3(0, 0, 0), scale);
    const AABB boxB(Vec3(0, 0, 0), other.scale);

    int incB = 0, refA = 0, incA = 0, refB = 0;
    float penA = boxA.GetFacePenetration(bInA.corners, bInA.normals, incB, refA);
    if (penA < 0)
        return Collision();
    float penB = boxB.GetFacePenetration(aInB.corners, aInB.normals, incA, refB);
    if (penB < 0)
        return Collision();
    // If only one depth is FLT_MAX, the other is smaller and wins the comparison below, so real
    // depths are needed only when both are unbounded.
    if (penA == FLT_MAX && penB == FLT_MAX)
    {
        // Neither box bounds the other on any face axis (one inside the other, or
        // crossing): compare the real depths instead of the unbounded marker.
        penA = boxA.GetFacePenetration(bInA.corners, bInA.normals, incB, refA,
                                       AABB::SlabOverlap::Finite);
        penB = boxB.GetFacePenetration(aInB.corners, aInB.normals, incA, refB,
                                       AABB::SlabOverlap::Finite);
    }

    const Vec3 ax = rotation.GetCol3(0);
    const bool faceA = penB >= penA;
    // Axes parallel or perpendicular: the edge axes cannot separate better.
    const bool aligned = std::fabs(ax * other.rotation.GetCol3(0)) <= 0.001f ||
                         std::fabs(ax * other.rotation.GetCol3(1)) <= 0.001f ||
                         std::fabs(ax * other.rotation.GetCol3(2)) <= 0.001f;
    if (!aligned)
    {
        const Collision e = boxA.EdgePenetration(bInA.corners, bInA.axes);
        // The edge contact replaces the face contact only when it is shallower by at least 0.001,
        // which favours faces at nearly equal depths: a face depth of 0.1 is kept against an edge
        // depth of 0.0995, since the limit is 0.1005.
        const float limit = e.penetration + 0.001f;
        if (faceA ? !(penA < limit) : !(penB < limit))
        {
            Collision result = ToWorld(*this, e);
            result.collisionNormal = rotation * -e.collisionNormal;
            return result;
        }
    }
    if (faceA)
        return FaceContact(*this, bInA, penA, incB, refA);
    Collision result = FaceContact(other, aInB, penB, incA, refB);
    // With other as the reference box the normal points out of other, so it is negated to run from
    // this box towards other.
    result.collisionNormal = -result.collisionNormal;
    return result;
}

bool OBB::CheckCollision(const AABB& box) const
{
    const Mat3x3 toLocal = rotation.Transpose();
    const std::vector<Vec3> boxCorners = box.GetEdgePoints();
    Vec3 points[8];
    Vec3 normals[6];
    for (int k = 0; k < 8; ++k)
        points[k] = toLocal * (boxCorners[k] - position);
    for (int j = 0; j < 3; ++j)
    {
        // Row j of rotation is world axis j seen from this box's frame, the direction of the
        // axis-aligned box's faces.
        normals[2 * j] = rotation.GetRow3(j);
        normals[2 * j + 1] = -rotation.GetRow3(j);
    }
    if (AABB(Vec3(0, 0, 0), scale).FacePenetration(points, normals).penetration < 0)
        return false;

    for (int k = 0; k < 8; ++k)
        points[k] = position + rotation * BoxCornerOffset(k, scale) - box.center;
    for (int j = 0; j < 3; ++j)
    {
        normals[2 * j] = rotation.GetCol3(j);
        normals[2 * j + 1] = -rotation.GetCol3(j);
    }
    return AABB(Vec3(0, 0, 0), box.halfExtents).FacePenetration(points, normals).penetration >= 0;
}

bool OBB::CheckCollision(const OBB& other) const
{
    auto cornerInside = [](const OBB& from, const OBB& test) {
        for (int k = 0; k < 8; ++k)
            if (test.CheckCollision(from.position + from.rotation * BoxCornerOffset(k, from.scale)))
                return true;
        return false;
    };
    // Both directions are needed: when one box lies wholly inside the other, only the inner box's
    // corners pass.
    return cornerInside(other, *this) || cornerInside(*this, other);
}

CollisionManifold OBB::GetCollision(const OBB& other, unsigned int keyA, unsigned int keyB) const
{
    BoxInFrame bInA(*this, other);
    BoxInFrame aInB(other, *this);
    const AABB boxA(Vec3(0, 0, 0), scale);
    const Collision faceA = boxA.FacePenetration(bInA.corners, bInA.normals);
    // A negative depth means a gap, so the search ends here and the result stays in the local
    // frame.
    if (faceA.penetration < 0)
        return CollisionManifold(keyA, keyB, faceA);
    const Collision faceB = AABB(Vec3(0, 0, 0), other.scale).FacePenetration(aInB.corners, aInB.normals);
    if (faceB.penetration < 0)
        return CollisionManifold(keyA, keyB, faceB);
    const Collision edge = boxA.EdgePenetration(bInA.corners, bInA.axes);
    if (edge.penetration < 0)
        return CollisionManifold(keyA, keyB, edge);

    const float limit = edge.penetration + 0.001f;
    if (faceB.penetration >= faceA.penetration)
    {
        if (faceA.penetration < limit)
            return CollisionManifold(keyA, keyB, ToWorld(*this, faceA));
    }
    else if (faceB.penetration < limit)
    {
        return CollisionManifold(keyB, keyA, ToWorld(other, faceB));
    }
    // This is the edge normal that GetCollisionNew negates; here its sign is kept and the keys are
    // swapped instead.
    return CollisionManifold(keyB, keyA, ToWorld(*this, edge));
}
}
