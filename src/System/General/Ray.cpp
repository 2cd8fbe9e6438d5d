/*
 * Turns two endpoints, or a start, a non-zero direction and a distance, into the Line of a cast.
 */
#include "System/General/Ray.h"

namespace OrvaneEngine
{
Ray::Ray(Vec3 start, Vec3 end, unsigned char mask) : m_line(start, end), m_mask(mask)
{
}

Ray::Ray(Vec3 start, Vec3 direction, float distance, unsigned char mask)
    : m_line(start, start + direction / direction.Length() * distance), m_mask(mask)
{
    // Stored straight from the arguments, not from the rounded end point.
    m_line.direction = direction / direction.Length();
    m_line.length = distance;
}
}
