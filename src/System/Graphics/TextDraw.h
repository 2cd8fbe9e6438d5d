#pragma once

#include "System/Math/Mat4x4.h"
#include "System/Math/Vec4.h"

#include <string_view>
#include <vector>

namespace OrvaneEngine
{
class Font;
class ShaderProgram;

struct TextLook
{
    float size = 1;
    int mode = 0;
    Vec4 colour{1, 1, 1, 1};
    bool outline = false;
};

// Lays text out with font and draws it with the text program in use: "model" (the owner's
// matrix, row order), "color", "outline" and the atlas on unit 0, one upload into buffer
// (made when 0) and one draw. Scene text and GUI text share it.
// Uploads the laid-out vertices into buffer and draws them as triangles.
void DrawGlyphVertices(unsigned buffer, const std::vector<float>& vertices);

void DrawTextQuads(const ShaderProgram& program, unsigned& buffer, const Font& font, std::string_view text,
                   const Mat4x4& model, const TextLook& look);
}
