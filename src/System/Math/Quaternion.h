#pragma once

#include "Core/Json.h"
#include "System/Math/Mat3x3.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/Vec3.h"
#include "System/Math/Vec4.h"

template <typename TReal>
class aiQuaterniont;

namespace OrvaneEngine
{
// A rotation. Angles given to the constructors are in degrees. Nothing normalises on its
// own: a non-unit axis gives a non-unit quaternion.
struct Quaternion
{
    // Same order as assimp's quaternion.
    float w, x, y, z;

    // All zero, not the identity (its rotation matrix is still the identity).
    Quaternion() : w(0), x(0), y(0), z(0) {}
    Quaternion(float w, float x, float y, float z) : w(w), x(x), y(y), z(z) {}
    // Defined where assimp is included, so the core headers stay free of it.
    Quaternion(const aiQuaterniont<float>& q);
    Quaternion& operator=(const aiQuaterniont<float>& q);
    // `angle` degrees about `axis`; the axis is not normalised.
    Quaternion(float angle, Vec3 axis);
    // Euler angles in degrees, applied as Rz·Ry·Rx.
    Quaternion(double x, double y, double z);
    explicit Quaternion(const Vec3& euler);
    explicit Quaternion(const Mat3x3& m);
    Quaternion& operator=(const Mat3x3& m);

    // Euler angles in degrees; leaves this quaternion as it is.
    Quaternion ConstructFromEuler(float ex, float ey, float ez) const;

    // A zero quaternion is left unchanged.
    Quaternion& Normalize();
    Quaternion& Conjugate();

    // From the components as they are, without normalising.
    Mat4x4 GetRotatationMatrix() const;
    Mat3x3 GetRotationMatrix3() const;

    // Scales this quaternion itself, then returns its rotation matrix.
    Mat4x4 operator*(float s);
    // Hamilton product.
    Quaternion operator*(const Quaternion& b) const;
    // v rotated; equals GetRotationMatrix3() * v for a unit quaternion.
    Vec3 operator*(const Vec3& v) const;
    // The same on (x, y, z); w is copied.
    Vec4 operator*(const Vec4& v) const;
    // The same as operator*(const Vec3&).
    Vec3 Rotate(const Vec3& v) const;

    // Takes the short way; neither normalises nor clamps t.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
};

void to_json(json& j, const Quaternion& q);
void from_json(const json& j, Quaternion& q);
}
