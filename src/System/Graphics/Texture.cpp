/*
 * Loads an image file into a GL texture in two stages, and can write that texture out as a DDS
 * file. Load picks a decoder by extension and keeps the result in m_decoded, with no GL calls of
 * its own. PostLoad needs the GL context; it uploads that result and drops it, decoding first if
 * there is none for the current path. The PNG and general paths keep the old texture when the new
 * one fails, while the DDS path deletes the old one before it uploads.
 */
#include "System/Graphics/Texture.h"

#include "Core/FileBytes.h"
#include "Core/FileDialog.h"
#include "System/Graphics/DdsImage.h"
#include "System/Graphics/SoilImage.h"

#include <GL/glew.h>
#include <SOIL/SOIL.h>

#include <cstdint>
#include <iostream>
#include <vector>

namespace OrvaneEngine
{
// What Decode hands to PostLoad. The path tells whether the result still belongs to this texture,
// and the decoder tells which of image and dds was filled.
struct Texture::Decoded
{
    std::string path;
    Decoder decoder = Decoder::General;
    std::string fault; // empty when the file decoded
    SoilImage image;
    DdsImage dds;
    int pngWidth = 0;
    int pngHeight = 0;
};

namespace
{
// Gathers four bytes, highest first: 00 00 01 00 gives 256. The cast keeps a byte of 0x80 or more
// from sign-extending over the bits already gathered. The caller has to make sure that offset + 3
// is inside the string.
std::uint32_t BigEndian32(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// One filter both ways, repeating on both axes; leaves nothing bound.
void SetRepeatingFilter(unsigned texture, GLint filter)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The sides a DDS image may have here; 0 means the context does not say.
bool FitsTextureSize(int width, int height)
{
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    return limit <= 0 || (width <= limit && height <= limit);
}
}

Texture::Texture() = default;

Texture::Texture(const std::string& path) : Resource(FileName(path)), m_path(path)
{
}

Texture::~Texture()
{
    if (m_id != 0)
        glDeleteTextures(1, &m_id);
}

void Texture::Load(const std::string& path)
{
    // The folder keeps its slash, so ConvertToDDS can append a name directly: "a/b/c.dds" gives
    // "a/b/". Without a '/' the folder is empty.
    const std::size_t slash = path.find_last_of('/');
    m_folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    m_fileName = FileName(path);
    m_path = path;
    Decode();
}

void Texture::Unload()
{
    if (m_id != 0)
        glDeleteTextures(1, &m_id);
    // 0 marks that there is no texture, which the destructor and ConvertToDDS test for.
    m_id = 0;
}

Texture::Decoder Texture::PickDecoder() const
{
    const std::size_t dot = m_fileName.find_last_of('.');
    // Only the first three characters count, and case matters: "png" picks Png, but "PNG" goes to
    // General. A name without a dot is compared as if it were the extension.
    const std::string extension = dot == std::string::npos ? m_fileName : m_fileName.substr(dot + 1);
    if (extension.compare(0, 3, "png") == 0)
        return Decoder::Png;
    if (extension.compare(0, 3, "dds") == 0)
        return Decoder::Dds;
    return Decoder::General;
}

void Texture::Decode()
{
    auto decoded = std::make_unique<Decoded>();
    decoded->path = m_path;
    decoded->decoder = PickDecoder();
    switch (decoded->decoder)
    {
    case Decoder::Png:
    {
        std::string bytes;
        // A PNG file opens with an 8-byte signature that has the letters "PNG" at bytes 1 to 3.
        // The header chunk after it holds the width at offset 16 and the height at 20, so 24 bytes
        // are needed to read both.
        if (!ReadFileBytes(m_path, bytes))
            decoded->fault = "cannot be read";
        else if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
            decoded->fault = "not a PNG file";
        else
        {
            decoded->pngWidth = static_cast<int>(BigEndian32(bytes, 16));
            decoded->pngHeight = static_cast<int>(BigEndian32(bytes, 20));
            decoded->image = SoilImage::Decode(m_path, decoded->fault);
        }
        break;
    }
    case Decoder::Dds:
        DdsImage::Read(m_path, DdsImage::Kind::Texture, decoded->dds, decoded->fault);
        break;
    case Decoder::General:
        decoded->image = SoilImage::Decode(m_path, decoded->fault);
        break;
    }
    m_decoded = std::move(decoded);
}

void Texture::PostLoad(ResourceManager*)
{
    // Loaded without Load (or renamed since): decode here.
    if (!m_decoded || m_decoded->path != m_path)
        Decode();
    switch (m_decoded->decoder)
    {
    case Decoder::Png:
        m_loaded = LoadPNG();
        break;
    case Decoder::Dds:
        m_loaded = LoadDDS();
        break;
    case Decoder::General:
        m_loaded = LoadGeneral();
        break;
    }
    // Dropped whether or not the upload worked, so a further PostLoad decodes the file again.
    m_decoded.reset();
    if (!m_loaded)
        std::cout << "Texture:" << m_fileName << " Failed to Load!" << std::endl;
    else
        m_fileName = FileName(m_fileName);
}

bool Texture::LoadPNG()
{
    if (m_decoded->image.Empty())
        return false;
    // The flag flips the rows for GL's bottom-left origin; the other two paths do not ask for
    // that.
    const unsigned id = m_decoded->image.Upload(SOIL_FLAG_INVERT_Y);
    if (id == 0)
        return false;
    // The old texture goes only once the new one exists. Unload sets m_id to 0, so the new id has
    // to be stored after it.
    Unload();
    m_id = id;
    m_width = m_decoded->pngWidth;
    m_height = m_decoded->pngHeight;
    SetRepeatingFilter(m_id, GL_NEAREST);
    return true;
}

bool Texture::LoadDDS()
{
    // Global GL state: it is off when this returns, whatever it was before the call.
    glEnable(GL_FRAMEBUFFER_SRGB);
    const DdsImage& image = m_decoded->dds;
    bool ok = m_decoded->fault.empty() && FitsTextureSize(image.width, image.height);
    Unload();
    if (ok)
    {
        glGenTextures(1, &m_id);
        glBindTexture(GL_TEXTURE_2D, m_id);
        int levels = 0;
        if (!image.IsCompressed())
        {
            // Widened before multiplying, since 32768 * 32768 * 4 would not fit an int.
            const std::size_t size = std::size_t(image.width) * image.height * 4;
            if (image.data.size() >= size)
            {
                // The file's pixels are in blue, green, red, alpha order; GL reorders them during
                // the upload.
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                             image.data.data());
                levels = 1;
            }
        }
        else
        {
            const unsigned block = image.BlockBytes();
            std::size_t offset = 0;
            int w = image.width;
            int h = image.height;
            for (unsigned level = 0; level < image.mipmaps; ++level)
            {
                // Stops only an image that is itself 0 by 0, because the halving below does not go
                // under 1.
                if (w == 0 && h == 0)
                    break;
                w = w == 0 ? 1 : w;
                h = h == 0 ? 1 : h;
                const std::size_t size = DdsImage::CompressedLevelBytes(w, h, block);
                // Only what the file really holds goes up.
                if (offset + size > image.data.size())
                    break;
                glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), image.format, w, h, 0,
                                       static_cast<GLsizei>(size), image.data.data() + offset);
                offset += size;
                ++levels;
                // An 8 by 2 image goes on as 4 by 1, 2 by 1 and 1 by 1.
                w = w / 2 > 1 ? w / 2 : 1;
                h = h / 2 > 1 ? h / 2 : 1;
            }
        }
        // No level goes up when the data is shorter than the first one, or when a compressed image
        // states no levels; that counts as a failed load.
        ok = levels > 0;
        if (ok)
        {
            // Sampling stops at the last level there is: one level, or a short chain, is
            // complete and not black.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            // Levels count from 0, so 4 uploaded levels give a maximum of 3.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        else
        {
            // Unbound and deleted, which leaves m_id at 0. After a successful load the texture
            // stays bound.
            glBindTexture(GL_TEXTURE_2D, 0);
            Unload();
        }
    }
    glDisable(GL_FRAMEBUFFER_SRGB);
    return ok;
}

bool Texture::LoadGeneral()
{
    glEnable(GL_FRAMEBUFFER_SRGB);
    const unsigned id = m_decoded->image.Upload(SOIL_FLAG_MIPMAPS | SOIL_FLAG_COMPRESS_TO_DXT);
    // Also the way out after a failed decode, because Upload gives 0 for an image without pixels.
    if (id == 0)
    {
        std::cout << "Texture failed to load at path: " << m_path << std::endl;
        glDisable(GL_FRAMEBUFFER_SRGB);
        return false;
    }
    Unload();
    m_id = id;
    // Plain linear for minifying too, so sampling reads the base level although the upload asked
    // for mipmaps.
    SetRepeatingFilter(m_id, GL_LINEAR);
    glDisable(GL_FRAMEBUFFER_SRGB);
    return true;
}

void Texture::ConvertToDDS() const
{
    if (m_id == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, m_id);
    // The level's own size: only the PNG path records one.
    GLint width = 0;
    GLint height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width > 0 && height > 0)
    {
        std::vector<unsigned char> pixels(std::size_t(width) * height * 4);
        // Rows of 4-byte pixels already end on a 4-byte boundary, so GL adds no padding and width
        // * height * 4 bytes are enough.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        // Asks for RGBA bytes whatever the internal format, so GL unpacks a compressed level here.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const std::size_t dot = m_fileName.find_last_of('.');
        const std::string stem = dot == std::string::npos ? m_fileName : m_fileName.substr(0, dot);
        // Written beside the source with the last extension replaced: "a/b/wall.png" gives
        // "a/b/wall.dds". A texture that came from a .dds file is written over that file.
        SoilImage::Save(m_folder + stem + ".dds", SOIL_SAVE_TYPE_DDS, width, height, 4, pixels.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}
}
