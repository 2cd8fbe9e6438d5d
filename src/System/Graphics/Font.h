#pragma once

#include "System/Graphics/Resource.h"
#include "System/Math/Vec4.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace OrvaneEngine
{
// Where one character lies in its font's atlas and how it sits on the pen.
struct Glyph
{
    // (left, rows, right, 0) in atlas units; the character starts on the atlas's first row.
    Vec4 textureRect;
    // (bitmap width, bitmap rows, bitmap left, bitmap top) in pixels.
    Vec4 sizeBearing;
    // Horizontal pen advance in 1/64 pixel.
    int advance = 0;
};

// A font file rasterised at 64 pixels into one single-channel atlas holding the printable
// ASCII characters (32 to 127) side by side, a pixel apart, sized to powers of two. Load
// (a worker) rasterises; PostLoad (the main thread) uploads.
class Font : public Resource
{
public:
    // Both leave the name empty: Load names the font.
    Font();
    explicit Font(const std::string&);
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    void Load(const std::string& path) override;
    void Unload() override;
    void PostLoad(ResourceManager* manager) override;

    unsigned GetTexture() const { return m_atlas; }
    const std::map<char, Glyph>& GetGlyphs() const { return m_glyphs; }
    int GetAtlasWidth() const { return m_atlasWidth; }
    int GetAtlasHeight() const { return m_atlasHeight; }
    // Writes the atlas as "TestFont.tga" (red = coverage); the size must be the atlas's.
    void ExportToFontImage(int width, int height) const;

private:
    struct Raster;
    // The atlas pixels and glyph table of the file the name gives; no GL.
    void Rasterise();

    unsigned m_atlas = 0;
    int m_atlasWidth = 0;
    int m_atlasHeight = 0;
    std::map<char, Glyph> m_glyphs;
    std::unique_ptr<Raster> m_raster;
};
}
