/*
 * Gives shape tests a tolerant Vec3 comparison that prints both whole vectors when a component
 * differs.
 */
#pragma once

#include "System/Math/Vec3.h"

#include <gtest/gtest.h>

inline void ExpectNear(const OrvaneEngine::Vec3& a, const OrvaneEngine::Vec3& b, float tol = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tol) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, tol) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, tol) << a << " vs " << b;
}
