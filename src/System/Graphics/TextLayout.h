#pragma once

#include "System/Graphics/Font.h"

#include <map>
#include <string_view>
#include <vector>

namespace OrvaneEngine
{
// Line alignment of text: any value other than left and centre aligns right.
enum RENDER_MODE : int
{
    RENDER_LEFT = 0,
    RENDER_CENTRE = 1,
    RENDER_RIGHT = 2,
};

// Six vertices of four floats (x, y, u, v) for every drawn glyph of text, in the owner's
// local units: glyph metrics scaled by size * 0.05, lines size * 64 apart, each line placed
// by mode from its own width. Characters the glyph table lacks (control codes, bytes of
// UTF-8 sequences) give no quad and no advance. Replaces what vertices held.
void LayoutText(const std::map<char, Glyph>& glyphs, std::string_view text, float size, int mode,
                std::vector<float>& vertices);
}
