/*
 * Checks the font atlas by rendering the same characters with FreeType directly and comparing the
 * two. RenderDirectly produces the reference glyphs; the first test rebuilds the atlas layout from
 * them and compares size, metrics and single pixels with what Font uploaded. The other tests cover
 * files that cannot be read as fonts and the image export. In each test Load comes first and
 * PostLoad second, and the texture and atlas are inspected only after both.
 */
#include "System/Graphics/Font.h"

#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"
#include "Support/TempDirectory.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// One reference glyph. The pixels are packed without padding, width bytes per row and rows rows,
// so pixel (c, r) is at r * width + c. The advance is kept in FreeType's own unit of 1/64 pixel.
struct FreeTypeGlyph
{
    int width;
    int rows;
    int left;
    int top;
    int advance;
    std::vector<unsigned char> pixels;
};

// What FreeType itself renders at 64 pixels for the printable codes.
std::map<int, FreeTypeGlyph> RenderDirectly(const std::string& path)
{
    std::map<int, FreeTypeGlyph> glyphs;
    FT_Library library;
    FT_Face face;
    FT_Init_FreeType(&library);
    FT_New_Face(library, path.c_str(), 0, &face);
    // A width of 0 tells FreeType to use the height for both, so this asks for 64 by 64.
    FT_Set_Pixel_Sizes(face, 0, 64);
    for (int code = 32; code <= 127; ++code)
    {
        // A code that fails to load gets no entry, so the size of the map is the number of
        // characters that loaded.
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
            continue;
        // The bitmap belongs to the face's single glyph slot, which the next FT_Load_Char
        // overwrites, so its pixels must be copied within this pass.
        const FT_Bitmap& b = face->glyph->bitmap;
        FreeTypeGlyph g{int(b.width), int(b.rows), face->glyph->bitmap_left, face->glyph->bitmap_top,
                        int(face->glyph->advance.x), {}};
        // Rows are pitch bytes apart in FreeType's buffer, which can be more than width. Copying
        // row by row drops that padding.
        for (unsigned r = 0; r < b.rows; ++r)
            g.pixels.insert(g.pixels.end(), b.buffer + r * b.pitch, b.buffer + r * b.pitch + b.width);
        glyphs[code] = g;
    }
    // The face goes before the library, because closing the library also destroys the faces still
    // open in it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return glyphs;
}
}

TEST(Font, TheAtlasHoldsWhatFreeTypeRendersSideBySide)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    // The font is placed in a subfolder so that the name check below shows that the directories
    // are stripped from the path.
    const auto path = dir.Path() / "fonts" / "DejaVuSans.ttf";
    WriteBytes(path, ReadBytes(DejaVuSans()));
    Font font(path.string());
    EXPECT_EQ(font.GetName(), "") << "Load names the font";
    font.Load(path.string());
    font.PostLoad(nullptr);
    EXPECT_EQ(font.GetName(), "DejaVuSans.ttf");
    ASSERT_NE(font.GetTexture(), 0u);

    const auto direct = RenderDirectly(path.string());
    int total = 0;
    int tallest = 0;
    for (const auto& [code, g] : direct)
    {
        // Each glyph takes its width plus one empty column, so a glyph of width 0 still adds 1.
        total += g.width + 1;
        if (g.width > 0)
            tallest = std::max(tallest, g.rows);
    }
    // The atlas width is the smallest power of two that is not below the total: a total of 3000
    // gives 4096, and exactly 2048 stays 2048. The height follows the same rule.
    int width = 1;
    while (width < total)
        width *= 2;
    int height = 1;
    while (height < tallest)
        height *= 2;
    EXPECT_EQ(font.GetAtlasWidth(), width) << "one pixel for every loaded character";
    EXPECT_EQ(font.GetAtlasHeight(), height);
    const LevelInfo level = ReadLevel(GL_TEXTURE_2D, font.GetTexture(), GL_TEXTURE_2D, 0);
    EXPECT_EQ(level.width, width);
    EXPECT_EQ(level.internalFormat, GL_RED);

    std::vector<unsigned char> atlas(std::size_t(width) * height);
    glBindTexture(GL_TEXTURE_2D, font.GetTexture());
    // With alignment 1 the driver adds no bytes between rows, which is what the vector's size and
    // the index arithmetic below assume.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, atlas.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    ASSERT_EQ(font.GetGlyphs().size(), direct.size());
    EXPECT_EQ(font.GetGlyphs().count(31), 0u);
    EXPECT_EQ(font.GetGlyphs().begin()->first, ' ');
    int x = 0;
    // The map runs in ascending code order, which is also the order of the glyphs in the atlas, so
    // x can be carried along as the left column of the current one.
    for (const auto& [code, g] : direct)
    {
        const Glyph& glyph = font.GetGlyphs().at(static_cast<char>(code));
        EXPECT_FLOAT_EQ(glyph.textureRect.x, float(x) / width) << code;
        // Glyphs start at atlas row 0, so the row just past the glyph's last one is g.rows itself.
        EXPECT_FLOAT_EQ(glyph.textureRect.y, float(g.rows) / height) << code;
        EXPECT_FLOAT_EQ(glyph.textureRect.z, float(x + g.width) / width) << code;
        EXPECT_LE(x + g.width, width) << code << " falls off the atlas";
        EXPECT_EQ(glyph.sizeBearing.x, float(g.width)) << code;
        EXPECT_EQ(glyph.sizeBearing.w, float(g.top)) << code;
        EXPECT_EQ(glyph.advance, g.advance) << code;
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < g.width; ++c)
                ASSERT_EQ(atlas[std::size_t(r) * width + x + c], g.pixels[std::size_t(r) * g.width + c])
                    << "code " << code << " at " << c << "," << r;
        // Steps over the glyph and its empty column. The space has width 0, so the glyph after it
        // starts at x = 1.
        x += g.width + 1;
    }
    EXPECT_EQ(font.GetGlyphs().at(' ').sizeBearing.x, 0.0f) << "the space has no bitmap but an entry";

    font.Unload();
    EXPECT_EQ(font.GetTexture(), 0u);
    EXPECT_TRUE(font.GetGlyphs().empty());
}

TEST(Font, AnUnreadableFileGivesAOnePixelAtlas)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    WriteBytes(dir.Path() / "broken.ttf", "not a font");
    // The first name exists but holds no font data, the second does not exist. Both must end the
    // same way: one printed line that names the file, a 1 by 1 atlas and no glyphs.
    for (const char* name : {"broken.ttf", "missing.ttf"})
    {
        Font font;
        testing::internal::CaptureStdout();
        font.Load((dir.Path() / name).string());
        font.PostLoad(nullptr);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find(name), std::string::npos) << output;
        EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
        EXPECT_EQ(font.GetAtlasWidth(), 1);
        EXPECT_EQ(font.GetAtlasHeight(), 1);
        EXPECT_TRUE(font.GetGlyphs().empty());
        EXPECT_EQ(font.GetName(), name);
    }
}

TEST(Font, ExportWritesTheAtlasOnlyAtItsOwnSize)
{
    ASSERT_GL_CONTEXT();
    TempDirectory work(true);
    Font font;
    font.Load(DejaVuSans().string());
    font.PostLoad(nullptr);
    testing::internal::CaptureStdout();
    // A size other than the atlas's own must print an error and leave no file behind, which is
    // checked before the valid export creates one.
    font.ExportToFontImage(16, 16);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Font Error"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(work.Path() / "TestFont.tga"));
    font.ExportToFontImage(font.GetAtlasWidth(), font.GetAtlasHeight());
    // The header: a true-colour image (RLE or not, as the writer chooses) of the atlas's size.
    const std::string tga = ReadBytes(work.Path() / "TestFont.tga");
    ASSERT_GE(tga.size(), 18u);
    EXPECT_TRUE(tga[2] == 2 || tga[2] == 10) << int(tga[2]);
    // TGA stores 16-bit numbers low byte first: bytes 0 and 4 give 0 + 4 * 256 = 1024. The casts
    // to unsigned char keep bytes of 128 and above from turning negative.
    const auto u16 = [&tga](int at) { return int(static_cast<unsigned char>(tga[at])) | int(static_cast<unsigned char>(tga[at + 1])) << 8; };
    EXPECT_EQ(u16(12), font.GetAtlasWidth());
    EXPECT_EQ(u16(14), font.GetAtlasHeight());
    EXPECT_EQ(int(tga[16]), 24);
}
