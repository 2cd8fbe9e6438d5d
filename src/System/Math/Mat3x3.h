#pragma once

#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
// Row by row (element (r, c) at 3r + c), acting on column vectors.
union Mat3x3
{
    float m[9];

    Mat3x3() { SetIdentity(); }
    Mat3x3(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
           float m22)
        : m{m00, m01, m02, m10, m11, m12, m20, m21, m22}
    {
    }

    Mat3x3 operator+(const Mat3x3& o) const;
    Mat3x3 operator-(const Mat3x3& o) const;
    Mat3x3 operator*(float s) const;
    Mat3x3& operator*=(float s);
    Vec3 operator*(const Vec3& v) const;
    Mat3x3 operator*(const Mat3x3& b) const;
    bool operator==(const Mat3x3& o) const;

    Vec3 GetRow3(unsigned i) const;
    Vec3 GetCol3(unsigned i) const;

    Mat3x3 Transpose() const;
    float GetDeterminant() const;
    void SetIdentity();
    // No check for a zero determinant.
    Mat3x3 GetInverseMatrix() const;
    // Radians, for a matrix of the form Rz·Ry·Rx.
    Vec3 GetEuler() const;

    // Rz(z)·Ry(y)·Rx(x), radians.
    static Mat3x3 Rotation(const Vec3& euler);
    // Radians about `axis`, normalised first; a zero axis leaves cos(angle) on the diagonal.
    static Mat3x3 Rotation(float angle, const Vec3& axis);
    static Mat3x3 Scale(const Vec3& s);
};
}
