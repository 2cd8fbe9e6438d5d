/*
 * Converts text into a flat list of triangle vertices, with no GL calls. LayoutText walks the text
 * once with a pen position, and LineStart scans ahead to place each line before its first glyph.
 */
#include "System/Graphics/TextLayout.h"

#include <array>

namespace OrvaneEngine
{
namespace
{
// One look-up per byte instead of a tree walk per character.
using GlyphTable = std::array<const Glyph*, 256>;

// The index goes through unsigned char because a plain char may be negative and land before the
// array. The entries point into the map, which has to outlive the table.
GlyphTable MakeTable(const std::map<char, Glyph>& glyphs)
{
    GlyphTable table{};
    for (const auto& [character, glyph] : glyphs)
        table[static_cast<unsigned char>(character)] = &glyph;
    return table;
}

// The shift drops the fraction of a 1/64 unit: an advance of 650 gives 10, and with k = 0.05 the
// pen moves 0.5.
float Advance(const Glyph& glyph, float k)
{
    return static_cast<float>(static_cast<unsigned>(glyph.advance) >> 6) * k;
}

float LineStart(const GlyphTable& table, std::string_view line, float k, int mode)
{
    if (mode == RENDER_LEFT)
        return 0;
    float width = 0;
    for (const char c : line)
    {
        if (c == '\n')
            break;
        if (const Glyph* glyph = table[static_cast<unsigned char>(c)])
            width += Advance(*glyph, k);
    }
    return mode == RENDER_CENTRE ? -width / 2 : -width;
}
}

void LayoutText(const std::map<char, Glyph>& glyphs, std::string_view text, float size, int mode,
                std::vector<float>& vertices)
{
    vertices.clear();
    if (text.empty())
        return;
    const GlyphTable table = MakeTable(glyphs);
    const float k = size * 0.05f;
    float x = LineStart(table, text, k, mode);
    float y = 0;
    // 24 floats a byte is the upper bound, so the inserts below do not reallocate.
    vertices.reserve(text.size() * 24);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '\n')
        {
            y -= size * 64;
            x = LineStart(table, text.substr(i + 1), k, mode);
            continue;
        }
        const Glyph* glyph = table[static_cast<unsigned char>(c)];
        if (!glyph)
            continue;
        const Vec4& uv = glyph->textureRect; // (uL, vB, uR, vT)
        const Vec4& metrics = glyph->sizeBearing;
        // A glyph without width, such as a space, adds no quad but still moves the pen.
        if (metrics.x != 0)
        {
            const float xpos = x + metrics.z * k;
            // Drops the quad by the part below the baseline: height 10 and top bearing 7 put its
            // bottom edge 3 * k under y.
            const float ypos = y - (metrics.y - metrics.w) * k;
            const float w = metrics.x * k;
            const float h = metrics.y * k;
            const float quad[24] = {
                xpos,     ypos,     uv.x, uv.y, //
                xpos + w, ypos,     uv.z, uv.y, //
                xpos + w, ypos + h, uv.z, uv.w, //
                xpos,     ypos,     uv.x, uv.y, //
                xpos + w, ypos + h, uv.z, uv.w, //
                xpos,     ypos + h, uv.x, uv.w, //
            };
            vertices.insert(vertices.end(), std::begin(quad), std::end(quad));
        }
        x += Advance(*glyph, k);
    }
}
}
