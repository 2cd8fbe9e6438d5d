/*
 * Tests loading image files into GL textures and writing them back out as DDS. The tests build
 * their files in a temporary folder, load them through LoadTexture and then ask GL itself about
 * filters, level counts, compressed sizes and sampled colours, so a wrong upload shows even when
 * the object reports success. A GL context must exist before the first load. Failures are held to
 * rules too: a bad file must leave no texture name behind and must leave GL_FRAMEBUFFER_SRGB off,
 * because that switch is global and would alter later drawing.
 */
#include "System/Graphics/Texture.h"

#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>

#include <memory>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Runs the loading stages in order: construction, Load, then PostLoad. The texture is returned
// even when loading failed, so a caller has to check IfLoaded before using its ID.
std::unique_ptr<Texture> LoadTexture(const std::string& path)
{
    auto texture = std::make_unique<Texture>(path);
    texture->Load(path);
    texture->PostLoad(nullptr);
    return texture;
}

std::string P(const TempDirectory& dir, const std::string& name)
{
    return (dir.Path() / name).string();
}

// Compares channel by channel with an inclusive tolerance: a wanted 200 accepts 190 to 210. The
// slack is needed because DXT blocks keep their colours in 5:6:5 bits, so a sampled colour need
// not equal the one put in.
bool Near(const std::array<unsigned char, 4>& got, Rgba want, int tolerance = 10)
{
    for (int i = 0; i < 4; ++i)
        if (std::abs(int(got[i]) - int(want[i])) > tolerance)
            return false;
    return true;
}

std::string Show(const std::array<unsigned char, 4>& c)
{
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," + std::to_string(c[3]);
}
}

TEST(Texture, TheExtensionPicksTheDecoder)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    struct Case
    {
        const char* name;
        int filter;
        bool sizeKnown;
        bool mipmapped;
    };
    // The extension is matched case-sensitively. Of these names only the lower-case one takes the
    // path that records the size, filters with GL_NEAREST and makes no mipmaps; the other two go
    // to the general path, which leaves width and height at 0.
    const Case cases[] = {
        {"tree.png", GL_NEAREST, true, false},
        {"tree.PNG", GL_LINEAR, false, true},
        {"tree", GL_LINEAR, false, true},
    };
    for (const Case& c : cases)
    {
        // Each name receives the same PNG bytes, so a difference in the results comes from the
        // name alone.
        WriteSolidPng(dir.Path() / c.name, 32, 16, {200, 40, 40, 255});
        const auto texture = LoadTexture(P(dir, c.name));
        ASSERT_TRUE(texture->IfLoaded()) << c.name;
        ASSERT_NE(texture->GetID(), 0u) << c.name;
        EXPECT_EQ(TextureParameter(GL_TEXTURE_2D, texture->GetID(), GL_TEXTURE_MIN_FILTER), c.filter) << c.name;
        EXPECT_EQ(texture->GetWidth(), c.sizeKnown ? 32 : 0) << c.name;
        EXPECT_EQ(texture->GetHeight(), c.sizeKnown ? 16 : 0) << c.name;
        EXPECT_EQ(CountLevels(GL_TEXTURE_2D, texture->GetID(), GL_TEXTURE_2D) > 1, c.mipmapped) << c.name;
        EXPECT_EQ(texture->GetName(), c.name);
    }
}

TEST(Texture, DdsLevelsGoUpAsStoredAndSampleTheirImage)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    struct Case
    {
        const char* fourCC;
        int width;
        int height;
        unsigned mipmaps;
        int levels; // levels stored in the file
        std::vector<int> bytes;
    };
    // Level sizes are the count of 4x4 blocks times 8 bytes for DXT1 or 16 for DXT5. For 256x128
    // DXT1 that is 64 * 32 * 8 = 16384, and halving both sides divides it by four each time: 4096,
    // then 1024.
    const Case cases[] = {
        {"DXT1", 256, 128, 3, 3, {16384, 4096, 1024}},
        {"DXT5", 4, 4, 1, 1, {16}},
        // A count of 0 means one level.
        {"DXT1", 8, 8, 0, 1, {32}},
        // A short chain: 3 of 9 levels.
        {"DXT5", 256, 256, 3, 3, {65536, 16384, 4096}},
    };
    const Rgba red{255, 0, 0, 255};
    for (const Case& c : cases)
    {
        const auto data = SolidDxt(c.fourCC, c.width, c.height, c.levels, red);
        const std::string file = P(dir, std::string("t") + c.fourCC + std::to_string(c.width) + ".dds");
        WriteBytes(file, MakeDds(c.fourCC, c.width, c.height, c.mipmaps,
                                 static_cast<unsigned>(DxtLevelBytes(c.fourCC, c.width, c.height)), data));
        const auto texture = LoadTexture(file);
        ASSERT_TRUE(texture->IfLoaded()) << file;
        EXPECT_FALSE(glIsEnabled(GL_FRAMEBUFFER_SRGB)) << "sRGB is off after a DDS load";
        ASSERT_EQ(CountLevels(GL_TEXTURE_2D, texture->GetID(), GL_TEXTURE_2D), int(c.bytes.size())) << file;
        for (std::size_t level = 0; level < c.bytes.size(); ++level)
        {
            const LevelInfo info = ReadLevel(GL_TEXTURE_2D, texture->GetID(), GL_TEXTURE_2D, int(level));
            EXPECT_TRUE(info.compressed);
            EXPECT_EQ(info.compressedBytes, c.bytes[level]) << file << " level " << level;
        }
        // GL's default maximum level is 1000, so under a mipmapping filter a chain that stops
        // early is incomplete unless this limit is lowered to the last stored level, which is 2
        // for a chain of three.
        EXPECT_EQ(TextureParameter(GL_TEXTURE_2D, texture->GetID(), GL_TEXTURE_MAX_LEVEL), int(c.bytes.size()) - 1);
        const auto sampled = SampleTexture(texture->GetID(), 0.5f, 0.5f);
        EXPECT_TRUE(Near(sampled, red)) << file << " samples " << Show(sampled) << ": an incomplete chain reads black";
    }
}

TEST(Texture, UncompressedDdsPixelsAreStoredInReverseByteOrder)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    // Each pixel's bytes as stored: alpha, red, green, blue.
    std::vector<unsigned char> data;
    for (int i = 0; i < 4; ++i)
        data.insert(data.end(), {0xFF, 0x10, 0x20, 0x30});
    const std::string file = P(dir, "raw.dds");
    // The linear size is given as 0, so the load cannot depend on that field to find the 2 * 2 * 4
    // = 16 bytes of pixels.
    WriteBytes(file, MakeDds("RGBA", 2, 2, 1, 0, data));
    const auto texture = LoadTexture(file);
    ASSERT_TRUE(texture->IfLoaded());
    const auto pixels = ReadPixels(GL_TEXTURE_2D, texture->GetID(), GL_TEXTURE_2D, 0);
    ASSERT_EQ(pixels.size(), 16u);
    // Only the first of the four equal pixels is compared: the 0xFF that leads in the file has to
    // come out last.
    EXPECT_EQ(std::vector<unsigned char>(pixels.begin(), pixels.begin() + 4),
              (std::vector<unsigned char>{0x10, 0x20, 0x30, 0xFF}));
}

TEST(Texture, PngConvertsToDdsThatLoadsBack)
{
    ASSERT_GL_CONTEXT();
    // Files are loaded below by relative name but looked up under work.Path(), so the temporary
    // folder has to be the working directory in this test.
    TempDirectory work(true);
    const Rgba colour{40, 200, 80, 255};
    WriteSolidPng(work.Path() / "a" / "b" / "tree.png", 16, 8, colour);
    const auto png = LoadTexture("a/b/tree.png");
    ASSERT_TRUE(png->IfLoaded());
    png->ConvertToDDS();
    ASSERT_TRUE(std::filesystem::exists(work.Path() / "a" / "b" / "tree.dds"));
    const auto dds = LoadTexture("a/b/tree.dds");
    ASSERT_TRUE(dds->IfLoaded()) << "the written file loads back";
    const LevelInfo level = ReadLevel(GL_TEXTURE_2D, dds->GetID(), GL_TEXTURE_2D, 0);
    EXPECT_EQ(level.width, 16);
    EXPECT_EQ(level.height, 8);
    EXPECT_TRUE(Near(SampleTexture(dds->GetID(), 0.5f, 0.5f), colour));

    // The general path records no size: the level's own size is what is written.
    WriteSolidPng(work.Path() / "plain.PNG", 8, 8, colour);
    // The upper-case extension leaves GetWidth and GetHeight at 0. A conversion relying on them
    // would write a header with zero sides, and such a file is refused, as zero.dds shows in the
    // next test.
    const auto general = LoadTexture("plain.PNG");
    ASSERT_TRUE(general->IfLoaded());
    general->ConvertToDDS();
    EXPECT_TRUE(LoadTexture("plain.dds")->IfLoaded());

    // Backslashes only: no folder, so the file lands in the working directory.
    std::filesystem::create_directories(work.Path() / "c");
    WriteSolidPng(work.Path() / "c" / "leaf.png", 4, 4, colour);
    const auto leaf = LoadTexture("c\\leaf.png");
    ASSERT_TRUE(leaf->IfLoaded());
    leaf->ConvertToDDS();
    EXPECT_TRUE(std::filesystem::exists(work.Path() / "leaf.dds"));
}

// Every bad file: not loaded, no GL name, one line naming it, sRGB off again.
TEST(Texture, MalformedFilesReportFailure)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    GLint maxSide = 0;
    // The limit differs between drivers, so it is queried to make huge.dds too wide on whichever
    // one runs the test.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    const auto block = SolidDxt("DXT1", 4, 4, 1, {1, 2, 3, 255});
    // The DDS entries break at different points: wrong magic, a header cut off after 44 bytes, a
    // zero or oversized side, too little pixel data. nodata.dds announces 16 * 16 blocks * 16 =
    // 4096 bytes and holds none; short.dds needs 16 * 16 * 4 = 1024 and holds 40.
    const std::pair<const char*, std::string> corpus[] = {
        {"missing.png", ""},
        {"garbage.png", "this is not an image at all, only words"},
        {"cut.png", std::string("\x89PNG\r\n\x1a\n", 8)},
        {"missing.dds", ""},
        {"magic.dds", "DDX " + std::string(200, 'x')},
        {"header.dds", "DDS " + std::string(40, '\0')},
        {"zero.dds", MakeDds("DXT1", 0, 4, 1, 8, block)},
        {"huge.dds", MakeDds("DXT1", maxSide * 2, 4, 1, 8, block)},
        {"nodata.dds", MakeDds("DXT5", 64, 64, 7, 4096, {})},
        {"short.dds", MakeDds("RGBA", 16, 16, 1, 0, std::vector<unsigned char>(40, 7))},
        {"garbage.jpg", "no image here"},
    };
    for (const auto& [name, bytes] : corpus)
    {
        // An entry without bytes is not written, so its load meets a path that does not exist.
        if (!bytes.empty())
            WriteBytes(dir.Path() / name, bytes);
        // The capture spans just the load, so the text searched below belongs to this file alone.
        testing::internal::CaptureStdout();
        const auto texture = LoadTexture(P(dir, name));
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(texture->IfLoaded()) << name;
        EXPECT_EQ(texture->GetID(), 0u) << name;
        EXPECT_NE(output.find(std::string("Texture:") + name + " Failed to Load!"), std::string::npos) << output;
        EXPECT_FALSE(glIsEnabled(GL_FRAMEBUFFER_SRGB)) << name;
    }
}

TEST(Texture, ALyingDataSizeIsBoundedByTheFile)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    // Claims 10 levels and a vast linear size; holds two levels.
    const auto data = SolidDxt("DXT1", 16, 16, 2, {0, 0, 255, 255});
    // The 16x16 level takes 4 * 4 * 8 = 128 bytes and the 8x8 level 32, so 160 bytes of image data
    // exist whatever the header claims. Ten levels could not exist in any case: a side of 16
    // reaches 1 at the fifth.
    WriteBytes(dir.Path() / "liar.dds", MakeDds("DXT1", 16, 16, 10, 0x7FFFFFF0u, data));
    const auto texture = LoadTexture(P(dir, "liar.dds"));
    ASSERT_TRUE(texture->IfLoaded());
    EXPECT_EQ(CountLevels(GL_TEXTURE_2D, texture->GetID(), GL_TEXTURE_2D), 2) << "only levels the file holds";
    EXPECT_TRUE(Near(SampleTexture(texture->GetID(), 0.5f, 0.5f), {0, 0, 255, 255}));
}
