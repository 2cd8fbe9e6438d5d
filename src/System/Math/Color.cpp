/*
 * Checks that Color matches Vec4 in size and prints through it.
 */
#include "System/Math/Color.h"

#include <ostream>

namespace OrvaneEngine
{
static_assert(sizeof(Color) == sizeof(Vec4));

std::ostream& operator<<(std::ostream& os, const Color& c) { return os << c.vec; }
}
