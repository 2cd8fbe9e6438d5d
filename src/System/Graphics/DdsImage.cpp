/*
 * Turns the bytes of a DDS file into a DdsImage. Read checks the magic and the header length,
 * picks a GL format from the four-character code, then copies as much image data as both the size
 * rule and the file allow. Each failure returns before data is copied, so the caller gets a reason
 * and an empty buffer. The remaining members derive sizes from the chosen format or from a level's
 * sides.
 */
#include "System/Graphics/DdsImage.h"

#include "Core/FileBytes.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace OrvaneEngine
{
namespace
{
constexpr std::size_t kMagicBytes = 4;
constexpr std::size_t kHeaderBytes = 124;

// Builds the value from the highest byte down, so the file's little-endian order is read alike on
// any host: bytes 01 02 00 00 give 513. The caller must have checked that offset + 3 lies inside
// the string.
std::uint32_t ReadU32(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}
}

bool DdsImage::Read(const std::string& path, Kind kind, DdsImage& image, std::string& fault)
{
    image = DdsImage{};
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
    {
        fault = "cannot be read";
        return false;
    }
    if (bytes.size() < kMagicBytes || bytes.compare(0, kMagicBytes, "DDS ") != 0)
    {
        fault = "not a DDS file";
        return false;
    }
    if (bytes.size() < kMagicBytes + kHeaderBytes)
    {
        fault = "header cut short";
        return false;
    }
    // Field offsets count from here, past the magic. The furthest field ends at 84, inside the 124
    // bytes checked above.
    const std::size_t header = kMagicBytes;
    const std::uint32_t height = ReadU32(bytes, header + 8);
    const std::uint32_t width = ReadU32(bytes, header + 12);
    const std::uint64_t linearSize = ReadU32(bytes, header + 16);
    const std::uint32_t mipmaps = std::max<std::uint32_t>(ReadU32(bytes, header + 24), 1);
    const std::string fourCC = bytes.substr(header + 80, 4);
    // INT_MAX bounds both sides; the GL limit is checked where the image is uploaded.
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
    {
        fault = "image side of 0";
        return false;
    }

    // The header's size covers level 0, and the factor makes room for the smaller levels: 32768
    // with mipmaps becomes 131072 for a texture and 65536 for a skybox face.
    std::uint64_t dataSize = linearSize;
    if (mipmaps > 1)
        dataSize *= kind == Kind::Texture ? 4 : 2;
    if (fourCC == "DXT1")
        image.format = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    else if (fourCC == "DXT3")
        image.format = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    else if (fourCC == "DXT5")
        image.format = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    else if (kind == Kind::Texture)
    {
        image.format = GL_RGBA;
        // Uncompressed data ignores the header's size. Widening first matters: two sides of
        // INT_MAX times 4 still fit in 64 bits.
        dataSize = std::uint64_t(width) * height * 4;
    }
    else
    {
        fault = "not DXT1, DXT3 or DXT5";
        return false;
    }

    // Never more than the file has: a lying header cannot make a huge buffer.
    const std::size_t available = bytes.size() - kMagicBytes - kHeaderBytes;
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(dataSize, available));
    image.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(kMagicBytes + kHeaderBytes),
                      bytes.begin() + static_cast<std::ptrdiff_t>(kMagicBytes + kHeaderBytes + size));
    // Reverses each four-byte pixel, A B C D to D C B A; an incomplete pixel at the end stays as
    // it is.
    if (image.format == GL_RGBA)
        for (std::size_t i = 0; i + 3 < image.data.size(); i += 4)
        {
            std::swap(image.data[i], image.data[i + 3]);
            std::swap(image.data[i + 1], image.data[i + 2]);
        }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.components = image.format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ? 3 : 4;
    image.mipmaps = mipmaps;
    return true;
}

bool DdsImage::IsCompressed() const
{
    return format != GL_RGBA;
}

unsigned DdsImage::BlockBytes() const
{
    return format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT ? 8 : 16;
}

// Rounds each side up to whole 4 x 4 blocks: 5 x 5 at 8 bytes a block takes 2 * 2 * 8 = 32 bytes,
// and 1 x 1 still takes a full block.
std::size_t DdsImage::CompressedLevelBytes(int width, int height, unsigned blockBytes)
{
    const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
    const std::size_t h = static_cast<std::size_t>(std::max(height, 1));
    return ((w + 3) / 4) * ((h + 3) / 4) * blockBytes;
}
}
