#pragma once

#include "System/Math/Capsule.h"
#include "System/Math/Mat3x3.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/OBB.h"
#include "System/Math/Vec3.h"

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

// What the math tests share: near-equality, glm as an oracle, shape builders, a reference
// distance and seeded random inputs.
namespace OrvaneTest
{
// The engine's pi.
inline constexpr float kPi = 3.1415927f;

inline void ExpectNear(const OrvaneEngine::Vec3& a, const OrvaneEngine::Vec3& b, float tol = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tol) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, tol) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, tol) << a << " vs " << b;
}

inline glm::vec3 ToGlm(const OrvaneEngine::Vec3& v) { return {v.x, v.y, v.z}; }
// The engine's matrices are row by row, glm's column by column.
inline glm::mat3 ToGlm(const OrvaneEngine::Mat3x3& a) { return glm::transpose(glm::make_mat3(a.m)); }
inline glm::mat4 ToGlm(const OrvaneEngine::Mat4x4& a) { return glm::transpose(glm::make_mat4(a.m)); }

inline void ExpectNearGlm(const OrvaneEngine::Vec3& v, const glm::vec3& g, float tol)
{
    ExpectNear(v, OrvaneEngine::Vec3(g.x, g.y, g.z), tol);
}

// glm's column c, row r is g[c][r].
inline void ExpectNearGlm(const OrvaneEngine::Mat3x3& a, const glm::mat3& g, float tol)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a.m[3 * r + c], g[c][r], tol) << "element (" << r << ", " << c << ")";
}

inline void ExpectNearGlm(const OrvaneEngine::Mat4x4& a, const glm::mat4& g, float tol)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[4 * r + c], g[c][r], tol) << "element (" << r << ", " << c << ")";
}

inline OrvaneEngine::Capsule MakeCapsule(float radius, float halfLength, OrvaneEngine::Vec3 center,
                                         OrvaneEngine::Vec3 axis)
{
    OrvaneEngine::Capsule c(radius, center, axis);
    c.halfLength = halfLength;
    return c;
}

// euler: radians about x, y and z.
inline OrvaneEngine::OBB MakeBox(OrvaneEngine::Vec3 position, OrvaneEngine::Vec3 scale,
                                 OrvaneEngine::Vec3 euler = {})
{
    OrvaneEngine::OBB b;
    b.SetPosition(position);
    b.SetScale(scale);
    b.SetRotation(euler);
    return b;
}

// Distance from p to the segment a-b, in double.
inline double SegmentDistance(const OrvaneEngine::Vec3& p, const OrvaneEngine::Vec3& a,
                              const OrvaneEngine::Vec3& b)
{
    const double ab[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double ap[3] = {double(p.x) - a.x, double(p.y) - a.y, double(p.z) - a.z};
    const double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    double s = len2 > 0 ? (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2 : 0;
    s = std::clamp(s, 0.0, 1.0);
    const double q[3] = {ap[0] - s * ab[0], ap[1] - s * ab[1], ap[2] - s * ab[2]};
    return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
}

// The eight corners of a view volume in the camera's order: near 0-3, far 4-7, each
// (+up, +right), (+up, -right), (-up, -right), (-up, +right). The camera looks along
// right x up; tanX and tanY are the tangents of the half angles.
struct View
{
    OrvaneEngine::Vec3 eye{0, 0, 0};
    OrvaneEngine::Vec3 right{1, 0, 0};
    OrvaneEngine::Vec3 up{0, 1, 0};
    float nearDist = 1, farDist = 10, tanX = 1, tanY = 0.5f;

    OrvaneEngine::Vec3 Forward() const { return right ^ up; }
    void Corners(OrvaneEngine::Vec3 (&c)[8]) const
    {
        const float dist[2] = {nearDist, farDist};
        for (int k = 0; k < 2; ++k)
        {
            const OrvaneEngine::Vec3 centre = eye + Forward() * dist[k];
            const OrvaneEngine::Vec3 r = right * (dist[k] * tanX);
            const OrvaneEngine::Vec3 u = up * (dist[k] * tanY);
            c[4 * k + 0] = centre + u + r;
            c[4 * k + 1] = centre + u - r;
            c[4 * k + 2] = centre - u - r;
            c[4 * k + 3] = centre - u + r;
        }
    }
    // Signed margin of p inside the volume (positive inside), in distance units.
    float InsideMargin(const OrvaneEngine::Vec3& p) const
    {
        const OrvaneEngine::Vec3 q = p - eye;
        const float a = q * right, b = q * up, c = q * Forward();
        const float sx = std::sqrt(1 + tanX * tanX), sy = std::sqrt(1 + tanY * tanY);
        return std::min({c - nearDist, farDist - c, (c * tanX - std::fabs(a)) / sx,
                         (c * tanY - std::fabs(b)) / sy});
    }
};

// Deterministic inputs: every test seeds its own generator.
struct Rng
{
    std::mt19937 gen;
    explicit Rng(unsigned seed) : gen(seed) {}
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); }
    OrvaneEngine::Vec3 InBox(float lo, float hi) { return {Uniform(lo, hi), Uniform(lo, hi), Uniform(lo, hi)}; }
    OrvaneEngine::Vec3 UnitVector()
    {
        for (;;)
        {
            OrvaneEngine::Vec3 v = InBox(-1, 1);
            if (v.LengthSqr() > 0.01f && v.LengthSqr() <= 1)
                return v.Unit();
        }
    }
    // An oriented box with a rotation, half extents and position drawn in that order.
    OrvaneEngine::OBB Box(float turn, float minHalf, float maxHalf, float reach)
    {
        const OrvaneEngine::Vec3 euler = InBox(-turn, turn);
        const OrvaneEngine::Vec3 scale = InBox(minHalf, maxHalf);
        const OrvaneEngine::Vec3 position = InBox(-reach, reach);
        return MakeBox(position, scale, euler);
    }
};
}
