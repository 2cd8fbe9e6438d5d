/*
 * Reads six compressed faces from a folder, uploads them as one cube map and draws a cube.
 * ReadFaces makes no GL calls of its own and leaves its result in m_faces; PostLoad needs the GL
 * context, uses that result up, and reads again when it is absent or belongs to another name.
 * Failed faces are replaced by black ones shaped like the first good face, since a cube map is
 * complete only when all six agree in size and format. RenderSkybox needs PostLoad first, because
 * that makes the vertex array.
 */
#include "System/Graphics/Skybox.h"

#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/ShaderProgram.h"

#include <GL/glew.h>

#include <algorithm>
#include <iostream>
#include <vector>

namespace OrvaneEngine
{
namespace
{
// "Assets" + separator + "skybox" + separator.
constexpr std::size_t kPrefixLength = 14;

// In GL's face order, as index i is uploaded to GL_TEXTURE_CUBE_MAP_POSITIVE_X + i: right is +X,
// left -X, top +Y, bottom -Y, back +Z and front -Z. Reordering the list would swap the pictures.
constexpr std::array<const char*, Skybox::kFaces> kSuffixes = {"/right.dds",  "/left.dds", "/top.dds",
                                                               "/bottom.dds", "/back.dds", "/front.dds"};

// Two triangles per face, 36 positions.
constexpr float kCube[] = {
    -1, 1,  -1, -1, -1, -1, 1,  -1, -1, 1,  -1, -1, 1,  1,  -1, -1, 1,  -1, // z = -1
    -1, -1, 1,  -1, -1, -1, -1, 1,  -1, -1, 1,  -1, -1, 1,  1,  -1, -1, 1,  // x = -1
    1,  -1, -1, 1,  -1, 1,  1,  1,  1,  1,  1,  1,  1,  1,  -1, 1,  -1, -1, // x = +1
    -1, -1, 1,  -1, 1,  1,  1,  1,  1,  1,  1,  1,  1,  -1, 1,  -1, -1, 1,  // z = +1
    -1, 1,  -1, 1,  1,  -1, 1,  1,  1,  1,  1,  1,  -1, 1,  1,  -1, 1,  -1, // y = +1
    -1, -1, -1, -1, -1, 1,  1,  -1, -1, 1,  -1, -1, -1, -1, 1,  1,  -1, 1,  // y = -1
};
// 6 faces * 6 vertices * 3 floats * 4 bytes = 432. RenderSkybox draws a fixed 36 vertices, so the
// two must change together.
static_assert(sizeof(kCube) == 432);

// One opaque black block of the format: zero colours, and full alpha where the format
// stores alpha of its own.
std::vector<unsigned char> BlackBlock(unsigned format)
{
    // A DXT1 block is 8 bytes. Equal end points select its three-colour mode, where index 0 is
    // still opaque; only index 3 would be transparent.
    if (format == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT)
        return std::vector<unsigned char>(8, 0);
    std::vector<unsigned char> block(16, 0);
    // DXT3 starts with sixteen 4-bit alphas, all set to 15 here; the colour half stays zero.
    if (format == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT)
        std::fill(block.begin(), block.begin() + 8, 0xFF);
    else
        block[0] = block[1] = 0xFF; // DXT5: both end points 255, every index 0
    return block;
}

// A face of the reference's format, size and level count, all black.
DdsImage BlackFace(const DdsImage& reference)
{
    DdsImage face;
    face.width = reference.width;
    face.height = reference.height;
    face.format = reference.format;
    face.components = reference.components;
    face.mipmaps = reference.mipmaps;
    const std::vector<unsigned char> block = BlackBlock(reference.format);
    std::size_t blocks = 0;
    int w = reference.width;
    int h = reference.height;
    for (unsigned level = 0; level < reference.mipmaps && (w != 0 || h != 0); ++level)
    {
        // A block size of 1 gives a count of blocks instead of bytes. The walk uses the same sizes
        // as the upload loop in PostLoad, a height of 0 included, so the data comes out as long as
        // that loop expects.
        blocks += DdsImage::CompressedLevelBytes(std::max(w, 1), h, 1);
        w /= 2;
        h /= 2;
    }
    face.data.reserve(blocks * block.size());
    for (std::size_t i = 0; i < blocks; ++i)
        face.data.insert(face.data.end(), block.begin(), block.end());
    return face;
}
}

// Skips the prefix by length without comparing it, then cuts at the next slash of either kind:
// "Assets/skybox/night/right.dds" gives "night". A path no longer than the prefix gives an empty
// name.
std::string SkyboxNameFromPath(const std::string& path)
{
    if (path.size() <= kPrefixLength)
        return std::string();
    const std::string rest = path.substr(kPrefixLength);
    return rest.substr(0, rest.find_first_of("\\/"));
}

Skybox::Skybox(const std::string& path) : Resource(SkyboxNameFromPath(path))
{
}

Skybox::~Skybox()
{
    if (m_cubeMap != 0)
        glDeleteTextures(1, &m_cubeMap);
}

std::string Skybox::FacePath(const std::string& name, int face)
{
    return "Assets/skybox/" + name + kSuffixes[face];
}

// The path is ignored: the faces are found through GetName(), so the name has to be set before
// this runs.
void Skybox::Load(const std::string&)
{
    ReadFaces();
}

void Skybox::ReadFaces()
{
    auto faces = std::make_unique<Faces>();
    faces->name = GetName();
    for (int i = 0; i < kFaces; ++i)
    {
        std::string fault;
        // A failed face does not stop the loop; its flag stays false, and PostLoad fills it in.
        faces->ok[i] = DdsImage::Read(FacePath(faces->name, i), DdsImage::Kind::SkyboxFace, faces->images[i], fault);
        if (!faces->ok[i])
            std::cout << "Skybox Error : " << FacePath(faces->name, i) << " : " << fault << std::endl;
    }
    m_faces = std::move(faces);
}

void Skybox::Unload()
{
    if (m_cubeMap != 0)
        glDeleteTextures(1, &m_cubeMap);
    // Back to 0, so that neither the destructor nor a second call deletes an id GL may have given
    // to another texture. The vertex array stays for the next PostLoad.
    m_cubeMap = 0;
}

void Skybox::PostLoad(ResourceManager*)
{
    if (!m_faces || m_faces->name != GetName())
        ReadFaces();
    if (m_vao == 0)
    {
        glGenVertexArrays(1, &m_vao);
        glGenBuffers(1, &m_vbo);
        glBindVertexArray(m_vao);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(kCube), kCube, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // Records the bound buffer in the vertex array, so both have to be bound before this call.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
        glBindVertexArray(0);
    }
    Unload();
    glGenTextures(1, &m_cubeMap);
    glBindTexture(GL_TEXTURE_CUBE_MAP, m_cubeMap);

    GLint limit = 0;
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &limit);
    // The limit needs the GL context, so oversized faces are caught here and not in ReadFaces.
    // This must precede the choice of reference, or black faces could take on a size GL refuses. A
    // limit of 0 turns the test off.
    for (int i = 0; i < kFaces; ++i)
        if (m_faces->ok[i] && limit > 0 && (m_faces->images[i].width > limit || m_faces->images[i].height > limit))
        {
            std::cout << "Skybox Error : " << FacePath(m_faces->name, i) << " : larger than a cube map may be"
                      << std::endl;
            m_faces->ok[i] = false;
            m_faces->images[i] = DdsImage{};
        }
    const auto reference = std::find(m_faces->ok.begin(), m_faces->ok.end(), true);
    for (int i = 0; i < kFaces; ++i)
    {
        if (!m_faces->ok[i] && reference != m_faces->ok.end())
            m_faces->images[i] = BlackFace(m_faces->images[reference - m_faces->ok.begin()]);
        const DdsImage& image = m_faces->images[i];
        if (image.data.empty())
            continue;
        const unsigned block = image.BlockBytes();
        std::size_t offset = 0;
        int w = image.width;
        int h = image.height;
        for (unsigned level = 0; level < image.mipmaps; ++level)
        {
            // A side halved to 0 is sent as 1 while the other still has pixels. A 4 by 4 face
            // gives levels of 4, 2 and 1, then both sides are 0 and the loop ends even if the file
            // claims more.
            if (w == 0)
            {
                if (h == 0)
                    break;
                w = 1;
            }
            const std::size_t size = DdsImage::CompressedLevelBytes(w, h, block);
            // A file that claims more levels than it holds stops here, before GL would read past
            // the data.
            if (offset + size > image.data.size())
                break;
            glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + i, static_cast<GLint>(level), image.format, w,
                                   std::max(h, 1), 0, static_cast<GLsizei>(size), image.data.data() + offset);
            offset += size;
            w /= 2;
            h /= 2;
        }
    }
    // GL has its own copy now; without m_faces a later PostLoad reads the files again.
    m_faces.reset();
    // Neither filter uses mipmaps, so a chain cut short above still leaves the map complete.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

void Skybox::RenderSkybox(ShaderProgram& program) const
{
    // Lets fragments pass at a depth equal to the stored one, as when the cube is drawn on the far
    // plane of a cleared buffer. GL_LESS is set again at the end for what is drawn next.
    glDepthFunc(GL_LEQUAL);
    program.EnableShader();
    glBindVertexArray(m_vao);
    glActiveTexture(GL_TEXTURE0);
    glDrawArrays(GL_TRIANGLES, 0, 36);
    glBindVertexArray(0);
    glDepthFunc(GL_LESS);
}
}
