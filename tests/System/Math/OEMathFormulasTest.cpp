/*
 * Pins down Lerp outside 0 to 1, where it extrapolates, and the identity, not just the value, of
 * what Clamp returns.
 */
#include "System/Math/OEMathFormulas.h"

#include <gtest/gtest.h>

using OrvaneEngine::Clamp;
using OrvaneEngine::Lerp;

TEST(OEMathFormulas, LerpIsNotClamped)
{
    EXPECT_EQ(Lerp(2.0f, 4.0f, 0.5f), 3);
    EXPECT_EQ(Lerp(2.0f, 4.0f, 2.0f), 6);
    EXPECT_EQ(Lerp(2.0f, 4.0f, -1.0f), 0);
    EXPECT_EQ(Lerp(-3.0f, 5.0f, 1.0f), 5); // exact at the end points
    EXPECT_EQ(Lerp(-3.0f, 5.0f, 0.0f), -3);
}

TEST(OEMathFormulas, ClampReturnsAReferenceToTheChosenArgument)
{
    // Named variables are needed: their addresses are compared, and a reference to a temporary
    // would dangle.
    const float v = 5, lo = 0, hi = 3, inside = 2;
    EXPECT_EQ(&Clamp(v, lo, hi), &hi);
    EXPECT_EQ(&Clamp(inside, lo, hi), &inside);
    const float below = -1;
    EXPECT_EQ(&Clamp(below, lo, hi), &lo);
    EXPECT_EQ(&Clamp(hi, lo, hi), &hi);
}

TEST(OEMathFormulasDeathTest, ClampWithLoAboveHiIsFatal)
{
    // Reversed bounds stop the program instead of yielding either one.
    const float v = 1, lo = 3, hi = 0;
    EXPECT_DEATH(Clamp(v, lo, hi), "!comp\\(hi, lo\\)");
}
