// Whole frames of a real engine, read as pixels, in both deliverables: the library's picture
// from the scene texture, the game program's from the back buffer before the swap. Expected
// values are worked out here from the passes' formulas.
#include "System/Graphics/Graphics.h"

#include "Components/Camera.h"
#include "Components/DirectionalLight.h"
#include "Components/MeshRenderer.h"
#include "System/Graphics/Material.h"

#include "Support/ScenePixels.h"
#include "Support/ScopedBuildKind.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
constexpr int kWidth = kPictureWidth, kHeight = kPictureHeight;
constexpr int kBar = kLetterboxBar;

class FramePixels : public ScenePixels
{
};
}

TEST_P(FramePixels, AnEmptySceneIsBlackAndTheGameWindowsBarsStayBlack)
{
    host.CameraAt("Eye", Vec3(0, 0, 0));
    Frame();
    for (int y = 0; y < kHeight; y += 37)
        for (int x = 0; x < kWidth; x += 41)
            ExpectRgb(At(x, y), {0, 0, 0}, "empty");

    // A wall filling the view: the game window's bars stay black around it.
    const Vec3 e(0.3f, 0.2f, 0.1f);
    Renderer(meshes.Box("Wall", Vec3(100, 100, 1)), Glow(e), Vec3(0, 0, 20));
    Frame();
    const Rgb lit = Presented(e * 2);
    ExpectRgb(Scene(0.5f, 0.5f), lit, "the wall");
    if (Game())
    {
        for (int x = 0; x < kWidth; x += 50)
        {
            ExpectRgb(At(x, 10), {0, 0, 0}, "lower bar");
            ExpectRgb(At(x, kHeight - 10), {0, 0, 0}, "upper bar");
            ExpectRgb(At(x, kBar + 5), lit, "inside the frame");
        }
    }
    else
        ExpectRgb(At(400, 10), lit, "the texture is the whole picture");
}

TEST_P(FramePixels, TheMirrorPutsTheFirstColumnOnTheTexturesRightAndTheWindowsLeft)
{
    host.CameraAt("Eye", Vec3(0, 0, 0));
    const Vec3 e(0.4f, 0.05f, 0.05f);
    // Along the owner's first column (+x with an identity rotation).
    Renderer(meshes.Box("Marker", Vec3(1, 1, 1)), Glow(e), Vec3(3, 0, 10));
    Frame();
    const float t = std::tan(45 * 0.5f * 3.1415927f / 180);
    const float u = 0.5f + 0.5f * 3 / (10 * t * (800.0f / 600.0f));
    // The marker's view x is along +x of the picture: the texture's right.
    ExpectRgb(Scene(u, 0.5f), Presented(e * 2), "the marker");
    ExpectRgb(Scene(1 - u, 0.5f), {0, 0, 0}, "its mirror place");
    const Rgb right = At(static_cast<int>(u * kWidth), kHeight / 2);
    if (Game())
        EXPECT_EQ(right.r, 0) << "the window agrees with the transform's right, the first column negated";
    else
        EXPECT_GT(right.r, 100) << "the library's texture keeps the view's x";
}

TEST_P(FramePixels, AnUnlitEmissiveSurfaceGlowsAsTheCombineAndGammaGive)
{
    host.CameraAt("Eye", Vec3(0, 0, 0));
    const Vec3 e(0.2f, 0.1f, 0.05f);
    Renderer(meshes.Box("Wall", Vec3(100, 100, 1)), Glow(e, Vec3(0.9f, 0.9f, 0.9f)), Vec3(0, 0, 20));
    Frame();
    // No light: the lighting gives the emissive colour; the combine adds its blur, which
    // inside a uniform surface is the colour again (the Gaussian's weights sum to 1).
    ExpectRgb(Scene(0.5f, 0.5f), Presented(e * 2), "gamma 2.2");
    host.graphics->SetGamma(1.0f);
    Frame();
    ExpectRgb(Scene(0.5f, 0.5f), Presented(e * 2, 1.0f), "gamma 1");
}

TEST_P(FramePixels, LinearFogLeavesNearSurfacesAndColoursFarOnes)
{
    host.CameraAt("Eye", Vec3(0, 0, 0));
    const Vec3 e(0.2f, 0.2f, 0.2f);
    const Mesh* wall = meshes.Box("Wall", Vec3(200, 200, 1));
    Renderer(wall, Glow(e), Vec3(0, 0, 150));
    // A near box on the picture's left half (view x negative: along -x).
    Renderer(meshes.Box("Near", Vec3(2, 2, 1)), Glow(e), Vec3(-2, 0, 10));
    host.graphics->FogRangedBased() = false;
    host.graphics->FogOperator() = 0;
    host.graphics->FogDensity() = 5; // linear fog ignores it
    const Vec4 fog(0.6f, 0.3f, 0.9f, 1);
    host.graphics->FogColour() = fog;
    Frame();
    const float t = std::tan(45 * 0.5f * 3.1415927f / 180);
    const float nearU = 0.5f - 0.5f * 2 / (9 * t * (800.0f / 600.0f));
    ExpectRgb(Scene(nearU, 0.5f), Presented(e * 2), "9 units away: no fog");
    ExpectRgb(Scene(0.8f, 0.5f), Presented(Vec3(fog.x, fog.y, fog.z)), "149 units away: all fog");
}

TEST_P(FramePixels, ALayerOutsideTheMaskLeavesTheBackground)
{
    Camera* camera = host.CameraAt("Eye", Vec3(0, 0, 0));
    const Vec3 e(0.5f, 0.5f, 0.0f);
    Renderer(meshes.Box("Wall", Vec3(100, 100, 1)), Glow(e), Vec3(0, 0, 20), 2);
    Frame();
    ExpectRgb(Scene(0.5f, 0.5f), {0, 0, 0}, "layer 2, mask 1");
    camera->ToggleCameraMask(2);
    Frame();
    ExpectRgb(Scene(0.5f, 0.5f), Presented(e * 2), "mask 3");
}

TEST_P(FramePixels, AShadowCastingLightAboveTheHorizonDarkensTheGroundUnderABox)
{
    // Looking straight down at the ground; the box hangs above the camera, out of the
    // picture but, with culling off, among what casts shadows.
    Camera* camera = host.CameraAt("Eye", Vec3(0, 12, 0), Vec3(90, 0, 0));
    camera->SetifFrustumCull(false);
    const Vec3 albedo(0.8f, 0.8f, 0.8f);
    Renderer(meshes.Ground("Ground", 30), Glow(Vec3(0, 0, 0), albedo), Vec3(0, 0, 0));
    MeshRenderer* box = Renderer(meshes.Box("Crate", Vec3(3, 0.5f, 3)), Glow(Vec3(0, 0, 0), albedo), Vec3(0, 20, 0));
    box->SetIfCastShadows(true);
    GameObject* sun = host.Object("Sun", Vec3(0, 0, 0), Vec3(90, 0, 0)); // third column straight down
    DirectionalLight* light = host.Add<DirectionalLight>(sun);
    light->SetAmbient(Vec3(0.1f, 0.1f, 0.1f));
    light->SetDiffuse(Vec3(0.7f, 0.7f, 0.7f));
    light->SetSpecular(Vec3(0, 0, 0));
    light->SetIfCastShadows(true);

    auto lit = [&albedo](float ambient, float diffuse) {
        const float a = std::pow(albedo.x, 1.35f);
        return Presented(Vec3(1, 1, 1) * ((ambient + diffuse) * a));
    };
    // The first frame's lighting pass finds the shadow light; the second casts from it.
    Frame();
    Frame();
    ExpectRgb(Scene(0.05f, 0.5f), lit(0.1f, 0.7f), "lit ground, beside the shadow");
    ExpectRgb(Scene(0.5f, 0.5f), {0, 0, 0}, "under the box: ambient too is shadowed");
    ExpectRgb(Scene(0.6f, 0.6f), {0, 0, 0}, "under the box");

    // Near the horizon: no shadow, the ground lit at the light's slant.
    SceneHost::Place(sun, Vec3(0, 0, 0), Vec3(11.31f, 0, 0), Vec3(1, 1, 1));
    Frame();
    Frame();
    const Vec3 direction = SceneHost::TransformOf(sun).GetRotationMatrix3().GetCol3(2);
    const float slant = -direction.y / direction.Length();
    ASSERT_GT(slant, 0.1f);
    ASSERT_LT(slant, 0.4f);
    ExpectRgb(Scene(0.5f, 0.5f), lit(0.1f, 0.7f * slant), "no shadow from a low light");
}

namespace
{
// One direction of the nine-tap Gaussian on 8-bit RGBA rows from the bottom, clamped at
// the edges, stored back as 8 bits, as a ping-pong buffer keeps it.
std::vector<float> BlurPass(const std::vector<float>& image, int w, int h, bool horizontal)
{
    static const float weight[5] = {0.2270270270f, 0.1945945946f, 0.1216216216f, 0.0540540541f, 0.0162162162f};
    std::vector<float> out(image.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
            {
                auto at = [&](int dx, int dy) {
                    const int sx = std::clamp(x + dx, 0, w - 1), sy = std::clamp(y + dy, 0, h - 1);
                    return image[static_cast<std::size_t>((sy * w + sx) * 4 + c)];
                };
                float sum = at(0, 0) * weight[0];
                for (int i = 1; i < 5; ++i)
                    sum += (horizontal ? at(i, 0) + at(-i, 0) : at(0, i) + at(0, -i)) * weight[i];
                out[static_cast<std::size_t>((y * w + x) * 4 + c)] = std::round(std::clamp(sum, 0.0f, 1.0f) * 255) / 255;
            }
    return out;
}
}

TEST_P(FramePixels, BloomSpreadsABrightSpotAsTenBlurPassesDo)
{
    Camera* camera = host.CameraAt("Eye", Vec3(0, 0, 0));
    host.graphics->SetResolution(Vec2(160, 120));
    Renderer(meshes.Box("Spot", Vec3(0.3f, 0.3f, 0.3f)), Glow(Vec3(0.45f, 0.3f, 0.1f)), Vec3(0, 0, 10));
    auto scene = [&] {
        std::vector<unsigned char> bytes = ReadPixels(GL_TEXTURE_2D, camera->GetColourBuffer(0), GL_TEXTURE_2D, 0);
        return std::vector<float>(bytes.begin(), bytes.end());
    };
    Frame();
    std::vector<float> plain = scene();
    for (float& v : plain)
        v /= 255;
    camera->SetBloomEnabled(true);
    Frame();
    const std::vector<float> bloomed = scene();

    std::vector<float> blurred = plain;
    for (int k = 0; k < 10; ++k)
        blurred = BlurPass(blurred, 160, 120, k % 2 == 0);
    int compared = 0, spread = 0;
    for (int y = 30; y < 90; y += 3)
        for (int x = 40; x < 120; x += 3)
            for (int c = 0; c < 3; ++c)
            {
                const std::size_t i = static_cast<std::size_t>((y * 160 + x) * 4 + c);
                const float expected = 1 - std::exp(-(plain[i] + blurred[i]));
                EXPECT_NEAR(bloomed[i], std::round(expected * 255), 2) << x << ", " << y << " channel " << c;
                ++compared;
                spread += plain[i] == 0 && bloomed[i] > 0;
            }
    EXPECT_GT(spread, 0) << "the glow reaches past the spot";
    // Global bloom off: the plain picture again.
    host.graphics->SetIfBloomEnabled(false);
    Frame();
    std::vector<float> again = scene();
    for (float& v : again)
        v /= 255;
    EXPECT_EQ(again, plain);
}

INSTANTIATE_TEST_SUITE_P(Builds, FramePixels, testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         BuildKindName);
