#include "System/Graphics/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OrvaneEngine;

namespace
{
// A glyph table made here: 'a' is 10 px wide and advances 12 px, 'b' 20 and 22, 'g' hangs
// 5 px below the line, ' ' has no bitmap and advances 8 px.
std::map<char, Glyph> Table()
{
    std::map<char, Glyph> glyphs;
    auto add = [&](char c, float w, float h, float left, float top, int advancePixels, float u0, float u1) {
        Glyph g;
        g.textureRect = Vec4(u0, h / 64, u1, 0);
        g.sizeBearing = Vec4(w, h, left, top);
        g.advance = advancePixels * 64 + 63; // the fraction is dropped
        glyphs[c] = g;
    };
    add('a', 10, 20, 1, 20, 12, 0.0f, 0.1f);
    add('b', 20, 30, 2, 30, 22, 0.2f, 0.4f);
    add('g', 10, 25, 1, 20, 12, 0.5f, 0.6f);
    add(' ', 0, 0, 0, 0, 8, 0, 0);
    return glyphs;
}

struct Quad
{
    float x0, y0, x1, y1;
};

std::vector<Quad> Quads(const std::vector<float>& v)
{
    std::vector<Quad> quads;
    for (std::size_t i = 0; i + 24 <= v.size(); i += 24)
        quads.push_back({v[i], v[i + 1], v[i + 8], v[i + 9]});
    return quads;
}

std::vector<float> Layout(const std::string& text, float size, int mode)
{
    std::vector<float> v{99}; // replaced, not appended to
    LayoutText(Table(), text, size, mode, v);
    return v;
}
}

TEST(TextLayout, OneQuadOfSixVerticesPerGlyphWithItsAtlasCorners)
{
    const std::vector<float> v = Layout("ag", 2, RENDER_LEFT);
    ASSERT_EQ(v.size(), 2u * 24);
    const float k = 2 * 0.05f;
    // 'a': bearing 1, top 20 of 20 rows: it stands on the line.
    const std::vector<float> a(v.begin(), v.begin() + 24);
    const float x = 1 * k, w = 10 * k, h = 20 * k;
    const std::vector<float> expected = {x, 0, 0.0f, 20.0f / 64, x + w, 0,     0.1f, 20.0f / 64, x + w, h, 0.1f, 0,
                                         x, 0, 0.0f, 20.0f / 64, x + w, h, 0.1f, 0,          x,     h, 0.0f, 0};
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_FLOAT_EQ(a[i], expected[i]) << "float " << i;
    // 'g' after 'a''s 12 px (the fraction of 63/64 dropped), hanging 5 px below the line.
    const Quad g = Quads(v)[1];
    EXPECT_FLOAT_EQ(g.x0, 12 * k + 1 * k);
    EXPECT_FLOAT_EQ(g.y0, -5 * k);
    EXPECT_FLOAT_EQ(g.y1, 20 * k);
}

TEST(TextLayout, EveryLineIsPlacedByItsOwnWidth)
{
    const float k = 0.05f;
    const float ab = (12 + 22) * k, abab = 2 * ab;
    struct Case
    {
        int mode;
        float first, second; // pen start of each line
    } cases[] = {
        {RENDER_LEFT, 0, 0},
        {RENDER_CENTRE, -ab / 2, -abab / 2},
        {RENDER_RIGHT, -ab, -abab},
        {7, -ab, -abab}, // any other value aligns right
        {-1, -ab, -abab},
    };
    for (const Case& c : cases)
    {
        const std::vector<Quad> q = Quads(Layout("ab\nabab", 1, c.mode));
        ASSERT_EQ(q.size(), 6u) << c.mode;
        EXPECT_FLOAT_EQ(q[0].x0, c.first + 1 * k) << c.mode;
        EXPECT_FLOAT_EQ(q[0].y0, 0) << c.mode;
        EXPECT_FLOAT_EQ(q[2].x0, c.second + 1 * k) << c.mode;
        EXPECT_FLOAT_EQ(q[2].y0, -64) << c.mode << ": one line step of size * 64";
        if (c.mode != RENDER_LEFT && c.mode != RENDER_CENTRE)
        {
            // The pen ends every line at 0: the last glyph's right edge plus what is left
            // of its advance.
            EXPECT_NEAR(q[1].x0 - 2 * k + 22 * k, 0, 1e-5f) << c.mode;
            EXPECT_NEAR(q[5].x0 - 2 * k + 22 * k, 0, 1e-5f) << c.mode;
        }
    }
}

TEST(TextLayout, SpacesAdvanceWithoutAQuadAndEmptyLinesStepDown)
{
    const float k = 0.05f;
    const std::vector<Quad> q = Quads(Layout("a a", 1, RENDER_LEFT));
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FLOAT_EQ(q[1].x0, (12 + 8 + 1) * k);

    // A trailing space counts in the width of its line.
    const std::vector<Quad> right = Quads(Layout("a \n\na", 1, RENDER_RIGHT));
    ASSERT_EQ(right.size(), 2u);
    EXPECT_FLOAT_EQ(right[0].x0, -(12 + 8) * k + 1 * k);
    EXPECT_FLOAT_EQ(right[1].y0, -128) << "the empty line in between takes its step";

    EXPECT_TRUE(Layout("", 1, RENDER_CENTRE).empty());
    EXPECT_TRUE(Layout("   \n ", 1, RENDER_CENTRE).empty());
}

// Characters the table has no glyph for are passed over: no quad and no advance, and no
// part in the width of their line.
TEST(TextLayout, CharactersWithoutAGlyphAreSkipped)
{
    const float k = 0.05f;
    const std::string cases[] = {
        "a\tb",           // a control code
        "a\xC3\xA9" "b",  // UTF-8 for e acute
        "a\x7F" "b",      // in range, absent from this table
        "a\rb",
        std::string("a\0b", 3),
        "aZb", // printable, absent
    };
    for (const std::string& text : cases)
    {
        for (int mode : {RENDER_LEFT, RENDER_RIGHT})
        {
            const std::vector<Quad> q = Quads(Layout(text, 1, mode));
            ASSERT_EQ(q.size(), 2u) << mode;
            const float start = mode == RENDER_LEFT ? 0 : -(12 + 22) * k;
            EXPECT_FLOAT_EQ(q[0].x0, start + 1 * k) << mode;
            EXPECT_FLOAT_EQ(q[1].x0, start + (12 + 2) * k) << mode;
        }
    }
    EXPECT_TRUE(Layout("\xE2\x82\xAC", 1, RENDER_CENTRE).empty());
    std::vector<float> v;
    LayoutText({}, "anything", 1, RENDER_LEFT, v);
    EXPECT_TRUE(v.empty()) << "an empty table, as a font that failed to load has";
}
