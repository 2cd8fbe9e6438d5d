#include "System/Math/Mat4x4.h"

#include <assimp/matrix4x4.h>

namespace OrvaneEngine
{
// Both store row by row, so row i, column j lands at element 4i + j.
Mat4x4::Mat4x4(const aiMatrix4x4t<float>& a)
    : m{a.a1, a.a2, a.a3, a.a4, a.b1, a.b2, a.b3, a.b4,
        a.c1, a.c2, a.c3, a.c4, a.d1, a.d2, a.d3, a.d4}
{
}
}
