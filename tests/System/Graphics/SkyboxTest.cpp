/*
 * Writes small DDS files for the six faces of a skybox, loads them, and reads the cube map back
 * from GL to compare sizes, formats and colours. One test goes through the resource manager and
 * its ready event, another calls Load and PostLoad directly to watch the handling of bad faces. A
 * solid colour for each face makes a swapped or replaced face show up in its first pixel.
 */
#include "System/Graphics/ShaderProgram.h"
#include "System/Graphics/Skybox.h"

#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"
#include "Support/ResourceHarness.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// The index is the face number. Channels are either 0 or 255, so the tolerance of 8 used below
// cannot confuse two faces.
const Rgba kColours[Skybox::kFaces] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                       {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};

// The header's size field covers level 0 alone, while the data holds the whole chain of levels.
void WriteFace(const std::string& name, int face, const std::string& fourCC, int side, int levels)
{
    WriteBytes(Skybox::FacePath(name, face),
               MakeDds(fourCC, side, side, levels, static_cast<unsigned>(DxtLevelBytes(fourCC, side, side)),
                       SolidDxt(fourCC, side, side, levels, kColours[face])));
}

// Collects the announced pointers in order of arrival without owning them, so one comparison shows
// both which skybox was announced and that it came once.
struct Received
{
    std::vector<Resource*> skyboxes;
    void OnReady(SkyboxReadyEvent* event) { skyboxes.push_back(event->m_resource); }
};
}

// The rows cover both kinds of slash, a trailing slash and a file name after the folder. A path
// with nothing after the prefix, or without the full prefix, gives an empty name.
TEST(Skybox, TheNameIsTheFolderAfterThePrefix)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Assets\\skybox\\Sunset", "Sunset"},
        {"Assets\\skybox\\Sunset\\", "Sunset"},
        {"Assets\\skybox\\Sunset\\front.dds", "Sunset"},
        {"Assets/skybox/Night/", "Night"},
        {"Assets\\skybox\\", ""},
        {"Assets\\sky", ""},
        {"", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(Skybox(path).GetName(), name) << path;
}

TEST(Skybox, FacesGoToTheirTargetsWithEveryLevel)
{
    ASSERT_GL_CONTEXT();
    TempDirectory work(true);
    for (int face = 0; face < Skybox::kFaces; ++face)
        WriteFace("Sunset", face, "DXT1", 512, 10);
    ResourceHarness harness;
    Received received;
    // Declared after the harness and the receiver, so it is destroyed before either of them. It is
    // registered ahead of the load so that the event cannot be missed.
    EventListener listener;
    listener.Register(&harness.events, &received, &Received::OnReady);
    harness.manager.LoadAsync<Skybox>("Assets\\skybox\\Sunset\\");
    ASSERT_TRUE(harness.SyncAll());
    Skybox* sky = harness.manager.GetResource<Skybox>("Sunset");
    ASSERT_NE(sky, nullptr) << "keyed by its name";
    harness.events.Update();
    EXPECT_EQ(received.skyboxes, std::vector<Resource*>{sky}) << "the renderer hears of it";

    // DXT1 stores each 4x4 block in 8 bytes: side 512 gives 128 x 128 x 8 = 131072. The 2x2 and
    // 1x1 levels still fill a whole block, so the sizes stop shrinking at 8.
    const std::vector<int> bytes = {131072, 32768, 8192, 2048, 512, 128, 32, 8, 8, 8};
    for (int face = 0; face < Skybox::kFaces; ++face)
    {
        // The six face targets are consecutive GL constants, so the face number can be added to
        // the first.
        const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
        for (int level = 0; level < 10; ++level)
            EXPECT_EQ(ReadLevel(GL_TEXTURE_CUBE_MAP, sky->GetTextureID(), target, level).compressedBytes, bytes[level])
                << "face " << face << " level " << level;
        const auto pixels = ReadPixels(GL_TEXTURE_CUBE_MAP, sky->GetTextureID(), target, 0);
        ASSERT_FALSE(pixels.empty());
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixels[c], kColours[face][c], 8) << "face " << face;
    }
    EXPECT_EQ(TextureParameter(GL_TEXTURE_CUBE_MAP, sky->GetTextureID(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    ShaderProgram program;
    program.CreateShader("#version 400 core\nlayout(location = 0) in vec3 p;\nvoid main() { gl_Position = vec4(p, 1); }\n",
                         "#version 400 core\nout vec4 c;\nvoid main() { c = vec4(1); }\n");
    sky->RenderSkybox(program);
    // Less-than is GL's default depth test; drawing the sky must leave it in force for whatever is
    // drawn next.
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depth);
    EXPECT_EQ(depth, GL_LESS);
    // A program still in use would only be marked for deletion, so none is left current before the
    // destroy.
    glUseProgram(0);
    program.DestroyShader();

    sky->Unload();
    EXPECT_EQ(sky->GetTextureID(), 0u);
}

// Three faces are bad in different ways: 1 has another format, 2 has no file, and 4 claims an
// impossible size. Faces 0, 3 and 5 are good and set the 64 side and DXT5 format that the black
// replacements must share, since a cube map is complete only when its faces agree.
TEST(Skybox, AMissingOrNonDxtFaceIsBlackAtTheOthersSize)
{
    ASSERT_GL_CONTEXT();
    TempDirectory work(true);
    for (int face = 0; face < Skybox::kFaces; ++face)
        if (face != 2)
            WriteFace("Dusk", face, face == 1 ? "RGBA" : "DXT5", 64, 7);
    // A side no cube map may have, over a little data.
    GLint limit = 0;
    // Twice the driver's own limit is too large on any machine. The 16 bytes are a single DXT5
    // block, and the file replaces the good face 4 written by the loop.
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &limit);
    WriteBytes(Skybox::FacePath("Dusk", 4),
               MakeDds("DXT5", limit * 2, limit * 2, 1, 16, SolidDxt("DXT5", 4, 4, 1, kColours[4])));
    Skybox sky("Assets\\skybox\\Dusk\\");
    // The capture spans both calls, so a message counts whichever of the two steps prints it.
    testing::internal::CaptureStdout();
    sky.Load("Assets\\skybox\\Dusk\\");
    sky.PostLoad(nullptr);
    const std::string output = testing::internal::GetCapturedStdout();
    // Three line ends mean one line for each bad face and none for the good ones.
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 3) << output;
    EXPECT_NE(output.find("top.dds"), std::string::npos) << output;
    EXPECT_NE(output.find("back.dds"), std::string::npos) << output;
    EXPECT_NE(output.find("left.dds"), std::string::npos) << output;
    for (int face = 0; face < Skybox::kFaces; ++face)
    {
        const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
        const LevelInfo level = ReadLevel(GL_TEXTURE_CUBE_MAP, sky.GetTextureID(), target, 0);
        EXPECT_EQ(level.width, 64) << face;
        EXPECT_EQ(level.internalFormat, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT) << face << ": one format for the cube";
        const auto pixels = ReadPixels(GL_TEXTURE_CUBE_MAP, sky.GetTextureID(), target, 0);
        ASSERT_FALSE(pixels.empty());
        // The replacement is opaque black, so alpha is compared here as well.
        const Rgba want = face == 1 || face == 2 || face == 4 ? Rgba{0, 0, 0, 255} : kColours[face];
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(pixels[c], want[c], 8) << "face " << face;
    }
}
