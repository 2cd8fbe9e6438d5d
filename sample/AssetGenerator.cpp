// Writes the sample game's binary assets into a game folder:
//   orvane_sample_assets <game folder>
// Models (FBX, the engine's ".notfbx" beside it and a clip file), sounds, textures, the
// skybox faces, the font and the icon. The text content (levels, scripts, ...) lives in the
// repository's sample/game and is copied beside these by whoever prepares the folder.
#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"

#include <sndfile.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace OrvaneTest;

namespace
{
constexpr float kPi = 3.14159265f;
// The renderer draws models at 1/40 of their file units: the visible models are made in
// file units, so that one world unit is 40 of them.
constexpr float kUnit = 40.0f;

FbxMesh Scaled(FbxMesh mesh, float scale)
{
    for (auto& p : mesh.positions)
        p = {p[0] * scale, p[1] * scale, p[2] * scale};
    return mesh;
}

// A flat square of side quads x quads on the ground plane (XZ), centred on the origin.
FbxMesh Floor(int quads, const std::string& material)
{
    FbxMesh mesh = GridMesh(quads, quads, material);
    const float half = quads / 2.0f;
    for (auto& p : mesh.positions)
        p = {p[0] - half, 0.0f, half - p[1]};
    return mesh;
}

// An axis-aligned box centred on the origin, two triangles a face.
FbxMesh Box(float sx, float sy, float sz, const std::string& material)
{
    FbxMesh mesh;
    mesh.material = material;
    const float x = sx / 2, y = sy / 2, z = sz / 2;
    mesh.positions = {{-x, -y, -z}, {x, -y, -z}, {x, y, -z}, {-x, y, -z},
                      {-x, -y, z},  {x, -y, z},  {x, y, z},  {-x, y, z}};
    mesh.faces = {{4, 5, 6}, {4, 6, 7}, {1, 0, 3}, {1, 3, 2}, {0, 4, 7}, {0, 7, 3},
                  {5, 1, 2}, {5, 2, 6}, {7, 6, 2}, {7, 2, 3}, {0, 1, 5}, {0, 5, 4}};
    return mesh;
}

FbxScene Still(const std::string& node, FbxMesh mesh)
{
    FbxScene scene;
    scene.meshes.push_back(std::move(mesh));
    scene.nodes.push_back({node, -1, {}, 0});
    return scene;
}

// The wanderer: a column of quads whose upper half hangs on a bone that sways, so its
// stride is a skinned animation.
FbxScene Wanderer()
{
    FbxMesh body = GridMesh(2, 6, "Cloak");
    // A column a world unit wide and 1.5 high: six quads of a quarter unit.
    FbxBone hip{"Hip", {}, {}};
    FbxBone crown{"Crown", {}, {}};
    for (unsigned v = 0; v < body.positions.size(); ++v)
    {
        auto& p = body.positions[v];
        (p[1] < 3.0f ? hip : crown).weights.push_back({v, 1.0f});
        p = {(p[0] - 1.0f) * kUnit / 4, p[1] * kUnit / 4, 0.0f};
    }
    // The crown's bind pose sits at height 3 quads: its offset brings the vertices to its origin.
    constexpr float kCrown = 3 * kUnit / 4;
    crown.offset = {1, 0, 0, 0, 0, 1, 0, -kCrown, 0, 0, 1, 0, 0, 0, 0, 1};
    body.bones = {hip, crown};
    FbxScene scene;
    scene.meshes.push_back(body);
    scene.nodes.push_back({"Hip", -1, {}, -1});
    scene.nodes.push_back({"Crown", 0, {1, 0, 0, 0, 0, 1, 0, kCrown, 0, 0, 1, 0, 0, 0, 0, 1}, -1});
    scene.nodes.push_back({"WandererBody", -1, {}, 0});
    scene.animation = "Stride";
    const auto sway = [](double t, float angle) {
        const float half = angle * kPi / 360.0f;
        return FbxKey{t, {0, kCrown, 0}, {std::cos(half), 0, 0, std::sin(half)}, {1, 1, 1}};
    };
    scene.channels["Crown"] = {sway(0.0, 0), sway(0.5, 20), sway(1.0, 0), sway(1.5, -20), sway(2.0, 0)};
    scene.channels["Hip"] = {{0.0, {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}}, {2.0, {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}}};
    return scene;
}

bool WriteModel(const fs::path& game, const std::string& name, const FbxScene& scene, const std::string& clips)
{
    const fs::path fbx = game / "Assets" / "art" / (name + ".fbx");
    if (!WriteFbx(fbx, scene) || !WriteGameModel(fbx))
        return false;
    if (!clips.empty())
        WriteBytes(fbx.parent_path() / (name + ".txt"), clips);
    return true;
}

// A tune of sine notes with a soft attack and release (frequencies in Hz, 0 a rest).
bool WriteTune(const fs::path& path, const std::vector<float>& notes, float noteSeconds, int channels)
{
    fs::create_directories(path.parent_path());
    constexpr int kRate = 22050;
    const int perNote = static_cast<int>(noteSeconds * kRate);
    std::vector<float> samples;
    for (float frequency : notes)
        for (int i = 0; i < perNote; ++i)
        {
            const float envelope = std::min(1.0f, std::min(i, perNote - i) / (0.02f * kRate));
            const float value = frequency > 0 ? 0.3f * envelope * std::sin(2 * kPi * frequency * i / kRate) : 0.0f;
            for (int c = 0; c < channels; ++c)
                samples.push_back(value);
        }
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(file);
    return true;
}

// A width x width image from a colour function of (u, v) in [0, 1).
template <typename Colour>
void WriteImage(const fs::path& path, int width, Colour colour)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Rgba c = colour((x + 0.5f) / width, (y + 0.5f) / width);
            pixels.insert(pixels.end(), c.begin(), c.end());
        }
    WritePng(path, width, width, pixels);
}

unsigned char Byte(float value) { return static_cast<unsigned char>(std::clamp(value, 0.0f, 1.0f) * 255.0f); }

void WriteTextures(const fs::path& folder)
{
    WriteImage(folder / "Moss.png", 64, [](float u, float v) {
        const float tile = ((int(u * 8) + int(v * 8)) % 2) ? 0.9f : 1.0f;
        return Rgba{Byte(0.25f * tile), Byte(0.55f * tile), Byte(0.3f * tile), 255};
    });
    // A round soft spot: the fireflies, the trail and the beam.
    WriteImage(folder / "Spark.png", 32, [](float u, float v) {
        const float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
        return Rgba{255, 240, 180, Byte(1.0f - d)};
    });
    // A ring the decal lays on the ground.
    WriteImage(folder / "Rune.png", 64, [](float u, float v) {
        const float d = std::hypot(u - 0.5f, v - 0.5f) * 2;
        return Rgba{120, 200, 255, Byte(std::abs(d - 0.7f) < 0.1f ? 1.0f : 0.0f)};
    });
    WriteImage(folder / "Panel.png", 16, [](float, float v) { return Rgba{20, 24, Byte(0.2f + 0.2f * v), 200}; });
    WriteImage(folder / "Plank.png", 32, [](float u, float) {
        return Rgba{Byte(0.5f + 0.1f * std::sin(u * 40)), 80, 40, 255};
    });
}

void WriteSkybox(const fs::path& folder)
{
    const std::vector<std::pair<const char*, Rgba>> faces = {
        {"right", {200, 120, 90, 255}}, {"left", {200, 120, 90, 255}}, {"top", {60, 50, 110, 255}},
        {"bottom", {30, 30, 40, 255}},  {"back", {230, 150, 90, 255}}, {"front", {150, 90, 120, 255}}};
    for (const auto& [face, colour] : faces)
    {
        const std::vector<unsigned char> data = SolidDxt("DXT1", 16, 16, 1, colour);
        WriteBytes(folder / (std::string(face) + ".dds"), MakeDds("DXT1", 16, 16, 1,
                                                                  static_cast<unsigned>(data.size()), data));
    }
}

void PutLittle(std::string& bytes, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// One 32 x 32 PNG entry: a lantern's glow.
void WriteIcon(const fs::path& path)
{
    constexpr int kSide = 32;
    std::vector<unsigned char> pixels;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const float d = std::hypot(x + 0.5f - kSide / 2.0f, y + 0.5f - kSide / 2.0f) / (kSide / 2.0f);
            pixels.insert(pixels.end(), {255, Byte(0.8f - 0.4f * d), 60, Byte(1.2f - d)});
        }
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(pixels.data(), kSide * 4, kSide, kSide, 4, &length);
    std::string bytes;
    PutLittle(bytes, 0, 2);
    PutLittle(bytes, 1, 2); // an icon
    PutLittle(bytes, 1, 2); // one entry
    bytes += static_cast<char>(kSide);
    bytes += static_cast<char>(kSide);
    PutLittle(bytes, 0, 2);  // no palette, reserved
    PutLittle(bytes, 1, 2);  // planes
    PutLittle(bytes, 32, 2); // bits
    PutLittle(bytes, static_cast<std::uint32_t>(length), 4);
    PutLittle(bytes, 6 + 16, 4);
    bytes.append(reinterpret_cast<const char*>(png), static_cast<std::size_t>(length));
    STBIW_FREE(png);
    WriteBytes(path, bytes);
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: orvane_sample_assets <game folder>" << std::endl;
        return 2;
    }
    const fs::path game = argv[1];
    // The engine's model reader finishes meshes on a GL context, as the game does.
    if (!MakeGlCurrent())
    {
        std::cerr << "orvane_sample_assets: no GL context on this display" << std::endl;
        return 1;
    }
    const bool models = WriteModel(game, "Wanderer", Wanderer(), "0-12 Rest\n0-48 Stride\n") &&
                        WriteModel(game, "Meadow", Still("MeadowGround", Scaled(Floor(12, "Moss"), kUnit)), "") &&
                        WriteModel(game, "Quay", Still("QuayGround", Scaled(Floor(12, "Plank"), kUnit)), "") &&
                        WriteModel(game, "Crate", Still("CrateBox", Scaled(Box(1, 1, 1, "Plank"), kUnit)), "") &&
                        WriteModel(game, "Orb", Still("OrbCore", Scaled(Box(0.4f, 0.4f, 0.4f, "Glow"), kUnit)), "") &&
                        WriteModel(game, "Pillar", Still("PillarStone", Scaled(Box(1, 4, 1, "Stone"), kUnit)), "") &&
                        // The path grid reads its mesh without the drawing scale: world units.
                        WriteModel(game, "Paths", Still("PathArea", Floor(12, "Moss")), "");
    if (!models)
    {
        std::cerr << "orvane_sample_assets: a model could not be written" << std::endl;
        return 1;
    }
    const fs::path sound = game / "Assets" / "sound";
    // A slow figure in A minor, looped as the music; a bell for the orbs; a thud.
    const bool sounds =
        WriteTune(sound / "Drift.wav", {220, 262, 330, 262, 247, 294, 349, 294, 220, 0, 330, 262}, 0.4f, 2) &&
        WriteTune(sound / "Chime.wav", {880, 1320}, 0.15f, 1) && WriteTune(sound / "Thud.wav", {70}, 0.2f, 1);
    if (!sounds)
    {
        std::cerr << "orvane_sample_assets: a sound could not be written" << std::endl;
        return 1;
    }
    WriteTextures(game / "Assets" / "texture");
    WriteSkybox(game / "Assets" / "skybox" / "Dusk");
    const std::string font = ReadBytes(DejaVuSans());
    if (font.empty())
    {
        std::cerr << "orvane_sample_assets: " << DejaVuSans().string() << " is missing (fonts-dejavu-core)" << std::endl;
        return 1;
    }
    WriteBytes(game / "Assets" / "font" / "DejaVuSans.ttf", font);
    WriteIcon(game / "icon.ico");
    std::cout << "sample assets written to " << game.string() << std::endl;
    return 0;
}
