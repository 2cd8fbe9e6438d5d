/*
 * Renders a font's characters into one texture and a table of where each one lies. Load names the
 * font and has Rasterise build pixels and glyphs in memory without GL; PostLoad then uploads them,
 * moves the glyph table over and drops the in-memory copy. m_raster is the hand-over between the
 * two steps, and PostLoad fills it itself when it is absent or belongs to another name. A font
 * that cannot be read still ends up with a valid, blank texture and no glyphs.
 */
#include "System/Graphics/Font.h"

#include "Core/FileBytes.h"
#include "System/Graphics/SoilImage.h"

#include <GL/glew.h>
#include <SOIL/SOIL.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <iostream>

namespace OrvaneEngine
{
namespace
{
constexpr int kPixelSize = 64;
constexpr int kFirstCode = 32;
constexpr int kLastCode = 127;

// Starts at 1, so 700 gives 1024 while 0 gives 1, and the atlas never has an empty side.
int PowerOfTwoAtLeast(int value)
{
    int power = 1;
    while (power < value)
        power *= 2;
    return power;
}
}

// What Rasterise hands to PostLoad. The defaults form a 1 x 1 zero atlas, which is what gets
// uploaded when the font cannot be opened.
struct Font::Raster
{
    std::string source;
    int width = 1;
    int height = 1;
    std::vector<unsigned char> pixels{0};
    std::map<char, Glyph> glyphs;
};

Font::Font() = default;

Font::Font(const std::string&)
{
}

Font::~Font()
{
    if (m_atlas != 0)
        glDeleteTextures(1, &m_atlas);
}

void Font::Load(const std::string& path)
{
    SetName(path);
    Rasterise();
}

void Font::Rasterise()
{
    auto raster = std::make_unique<Raster>();
    raster->source = GetName();
    // The face reads from memory: the file's bytes, read through the engine's paths.
    std::string bytes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Each step runs only if the one before it succeeded, and the pointers stay null otherwise,
    // which tells the cleanup below what to free. FreeType does not copy the memory it is given,
    // so bytes must outlive the face.
    const bool opened = ReadFileBytes(raster->source, bytes) && FT_Init_FreeType(&library) == 0 &&
                        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                           static_cast<FT_Long>(bytes.size()), 0, &face) == 0;
    if (!opened)
        std::cout << "Font Error : " << raster->source << " : not a font file that can be read" << std::endl;
    else
    {
        FT_Set_Pixel_Sizes(face, 0, kPixelSize);
        struct Bitmap
        {
            char code;
            int width;
            int rows;
            Glyph glyph;
            std::vector<unsigned char> pixels;
        };
        // Two passes are needed: the atlas size is known only after every character has been
        // rendered, so the bitmaps wait here until then.
        std::vector<Bitmap> bitmaps;
        int total = 0;
        int tallest = 0;
        for (int code = kFirstCode; code <= kLastCode; ++code)
        {
            // A character that fails to load gets no table entry and takes no room in the atlas.
            if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0)
                continue;
            // The slot is reused by the next FT_Load_Char, so the metrics and pixels have to be
            // copied out within this turn of the loop.
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            Bitmap entry{static_cast<char>(code), static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows), {}, {}};
            entry.glyph.sizeBearing = Vec4(static_cast<float>(bitmap.width), static_cast<float>(bitmap.rows),
                                           static_cast<float>(slot->bitmap_left), static_cast<float>(slot->bitmap_top));
            entry.glyph.advance = static_cast<int>(slot->advance.x);
            entry.pixels.resize(std::size_t(entry.width) * entry.rows);
            // Copied row by row because FreeType's pitch can differ from the width; the copy is
            // tightly packed. Characters without pixels, such as the space, skip the loop but keep
            // their advance.
            for (int row = 0; entry.width > 0 && row < entry.rows; ++row)
                std::memcpy(entry.pixels.data() + std::size_t(row) * entry.width,
                            bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch, entry.width);
            // Every loaded character moves the pen a pixel on, empty ones too: count them
            // all, or the last characters fall off the atlas.
            total += entry.width + 1;
            if (entry.width != 0)
                tallest = std::max(tallest, entry.rows);
            bitmaps.push_back(std::move(entry));
        }
        raster->width = PowerOfTwoAtLeast(total);
        raster->height = PowerOfTwoAtLeast(tallest);
        raster->pixels.assign(std::size_t(raster->width) * raster->height, 0);
        // Moves by the same width + 1 as the total above, so no character can pass the right edge.
        int x = 0;
        for (Bitmap& entry : bitmaps)
        {
            for (int row = 0; entry.width > 0 && row < entry.rows; ++row)
                std::memcpy(raster->pixels.data() + std::size_t(row) * raster->width + x,
                            entry.pixels.data() + std::size_t(row) * entry.width, entry.width);
            // A character 10 wide and 40 high at x = 100 in a 1024 x 64 atlas gets left 100 /
            // 1024, rows 40 / 64 = 0.625 and right 110 / 1024.
            entry.glyph.textureRect =
                Vec4(static_cast<float>(x) / raster->width, static_cast<float>(entry.rows) / raster->height,
                     static_cast<float>(x + entry.width) / raster->width, 0.0f);
            raster->glyphs[entry.code] = entry.glyph;
            x += entry.width + 1;
        }
    }
    // The face goes first: closing the library also destroys its faces, and the face would then be
    // freed twice.
    if (face != nullptr)
        FT_Done_Face(face);
    if (library != nullptr)
        FT_Done_FreeType(library);
    m_raster = std::move(raster);
}

void Font::PostLoad(ResourceManager*)
{
    // The full path is still the name here. It is shortened to the file name only at the end,
    // after this comparison and any reading are done.
    if (!m_raster || m_raster->source != GetName())
        Rasterise();
    // Frees the previous texture and glyphs before the new ones take their place, so loading again
    // does not leak.
    Unload();
    m_atlasWidth = m_raster->width;
    m_atlasHeight = m_raster->height;
    m_glyphs = std::move(m_raster->glyphs);
    glGenTextures(1, &m_atlas);
    glBindTexture(GL_TEXTURE_2D, m_atlas);
    // Rows are packed byte by byte; the default alignment of 4 would misread atlases 1 or 2 pixels
    // wide.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, m_atlasWidth, m_atlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
                 m_raster->pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    m_raster.reset();
    SetName(FileName(GetName()));
}

void Font::Unload()
{
    if (m_atlas != 0)
        glDeleteTextures(1, &m_atlas);
    m_atlas = 0;
    m_glyphs.clear();
}

void Font::ExportToFontImage(int width, int height) const
{
    // The size must match exactly because glGetTexImage writes the whole texture, whatever the
    // size of the buffer it is given.
    if (m_atlas == 0 || width != m_atlasWidth || height != m_atlasHeight)
    {
        std::cout << "Font Error : " << GetName() << " : the atlas is " << m_atlasWidth << " x " << m_atlasHeight
                  << ", not " << width << " x " << height << std::endl;
        return;
    }
    std::vector<unsigned char> red(std::size_t(width) * height);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_atlas);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, red.data());
    // Three bytes per pixel, with coverage in the first and the other two left at 0.
    std::vector<unsigned char> rgb(red.size() * 3, 0);
    for (std::size_t i = 0; i < red.size(); ++i)
        rgb[i * 3] = red[i];
    SoilImage::Save("TestFont.tga", SOIL_SAVE_TYPE_TGA, width, height, 3, rgb.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}
}
