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

    const Line& GetLine() const { return m_line; }
    Vec3 GetStart() const { return m_line.start; }
    Vec3 GetEnd() const { return m_line.end; }
    Vec3 GetDirection() const { return m_line.direction; }
    float GetLength() const { return m_line.length; }
    unsigned char GetLayerMask() const { return m_mask; }

private:
    Line m_line;
    unsigned char m_mask;
};
}
