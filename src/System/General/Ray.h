#pragma once

#include "System/Math/Line.h"
#include "System/Math/Vec3.h"

namespace OrvaneEngine
{
// A segment to cast: start, end, unit direction and length, which the shape routines take
// as a Line, and a layer mask that the casts themselves take separately.
class Ray
{
public:
    Ray(Vec3 start, Vec3 end, unsigned char mask);
    // From start along the direction (normalised here) for distance.
    Ray(Vec3 start, Vec3 direction, float distance, unsigned char mask);

    // Start, end, unit direction and length.
    const Line& GetLine() const { return m_line; }
    unsigned char GetLayerMask() const { return m_mask; }

private:
    Line m_line;
    unsigned char m_mask;
};
}
