#pragma once

#include "System/Math/Capsule.h"
#include "System/Math/Mat3x3.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/ShapeTestUtil.h"
#include "System/Math/Vec3.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

// Shared helpers of the math tests: glm as an oracle and seeded random inputs.
namespace MathTest
{
using OrvaneEngine::Mat3x3;
using OrvaneEngine::Mat4x4;
using OrvaneEngine::Vec3;

inline glm::vec3 ToGlm(const Vec3& v) { return {v.x, v.y, v.z}; }

// glm is column-major: column c, row r is m[c][r].
inline void ExpectNearGlm(const Mat3x3& a, const glm::mat3& g, float tol)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a.m[3 * r + c], g[c][r], tol) << "element (" << r << ", " << c << ")";
}

inline void ExpectNearGlm(const Mat4x4& a, const glm::mat4& g, float tol)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[4 * r + c], g[c][r], tol) << "element (" << r << ", " << c << ")";
}

using ::ExpectNear;

inline OrvaneEngine::Capsule MakeCapsule(float radius, float halfLength, Vec3 center, Vec3 axis)
{
    OrvaneEngine::Capsule c(radius, center, axis);
    c.halfLength = halfLength;
    return c;
}

// The eight corners of a view volume in the camera's order: near 0-3, far 4-7, each
// (+up, +right), (+up, -right), (-up, -right), (-up, +right). The camera looks along
// right x up; tanX and tanY are the tangents of the half angles.
struct View
{
    Vec3 eye{0, 0, 0};
    Vec3 right{1, 0, 0};
    Vec3 up{0, 1, 0};
    float nearDist = 1, farDist = 10, tanX = 1, tanY = 0.5f;

    Vec3 Forward() const { return right ^ up; }
    void Corners(Vec3 (&c)[8]) const
    {
        const float dist[2] = {nearDist, farDist};
        for (int k = 0; k < 2; ++k)
        {
            const Vec3 centre = eye + Forward() * dist[k];
            const Vec3 r = right * (dist[k] * tanX);
            const Vec3 u = up * (dist[k] * tanY);
            c[4 * k + 0] = centre + u + r;
            c[4 * k + 1] = centre + u - r;
            c[4 * k + 2] = centre - u - r;
            c[4 * k + 3] = centre - u + r;
        }
    }
    // Signed margin of p inside the volume (positive inside), in distance units.
    float InsideMargin(const Vec3& p) const
    {
        const Vec3 q = p - eye;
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
    Vec3 InBox(float lo, float hi) { return {Uniform(lo, hi), Uniform(lo, hi), Uniform(lo, hi)}; }
    Vec3 UnitVector()
    {
        for (;;)
        {
            Vec3 v = InBox(-1, 1);
            if (v.LengthSqr() > 0.01f && v.LengthSqr() <= 1)
                return v.Unit();
        }
    }
};
}
