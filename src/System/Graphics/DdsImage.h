#pragma once

#include <string>
#include <vector>

namespace OrvaneEngine
{
// A DDS file as the engine reads it: the header fields it uses and the image bytes that
// follow, never more than the file holds.
struct DdsImage
{
    int width = 0;
    int height = 0;
    // 3 for DXT1, else 4.
    int components = 0;
    // A GL compressed format, or GL_RGBA for uncompressed pixels (byte order reversed).
    unsigned format = 0;
    unsigned mipmaps = 0;
    std::vector<unsigned char> data;

    // Texture files may hold uncompressed pixels; skybox faces must be DXT1, DXT3 or DXT5
    // and their data size counts the chain as twice level 0, not four times.
    enum class Kind
    {
        Texture,
        SkyboxFace
    };
    // False with the reason in `fault` (data then empty).
    static bool Read(const std::string& path, Kind kind, DdsImage& image, std::string& fault);

    bool IsCompressed() const;
    // 8 for DXT1, else 16.
    unsigned BlockBytes() const;
    // Bytes of one compressed level; both sides at least 1.
    static std::size_t CompressedLevelBytes(int width, int height, unsigned blockBytes);
};
}
