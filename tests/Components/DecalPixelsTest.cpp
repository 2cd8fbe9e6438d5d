// Decals in whole frames of a real engine, in both deliverables: the texture lands only
// inside the decal's box and only on renderers that receive decals. Expected values are
// worked out here from the passes' formulas.
#include "Components/Decal.h"

#include "Components/MeshRenderer.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/Texture.h"

#include "Support/ResourceFixtures.h"
#include "Support/ScenePixels.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// The camera at the origin looks along +z with a 45 degree field of view at 4:3; the
// walls' faces stand 19 units away.
constexpr float kFaceDistance = 19;

float U(float x)
{
    const float t = std::tan(45 * 0.5f * 3.1415927f / 180);
    return 0.5f + 0.5f * x / (kFaceDistance * t * (800.0f / 600.0f));
}
float V(float y)
{
    const float t = std::tan(45 * 0.5f * 3.1415927f / 180);
    return 0.5f + 0.5f * y / (kFaceDistance * t);
}

class DecalPixels : public ScenePixels
{
protected:
    // Loads the image files through the engine's resource manager.
    void LoadTextures()
    {
        const std::filesystem::path art = host.Work() / "Assets";
        WriteSolidPng(art / "splat.png", 2, 2, {20, 220, 20, 255});
        // Left texel opaque, right texel below the cut-out threshold.
        WritePng(art / "stencil.png", 2, 1, {20, 220, 20, 255, 220, 20, 220, 100});
        ResourceManager& resources = host.engine->GetResourceManager();
        resources.LoadAsync<Texture>("Assets\\splat.png");
        resources.LoadAsync<Texture>("Assets\\stencil.png");
        for (int i = 0; i < 2000 && !(resources.IfAllLoaded() && resources.GetPendingLoadCount() == 0 &&
                                      resources.GetLoadCount() >= 2);
             ++i)
        {
            host.engine->GetSystemEventManager().Update();
            resources.SynchronizeData();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_NE(resources.GetResource<Texture>("splat.png"), nullptr);
        ASSERT_NE(resources.GetResource<Texture>("stencil.png"), nullptr);
    }
    // A wall whose renderer is read from a level record, receiving decals or not.
    MeshRenderer* Wall(const Vec3& emissive, const Vec3& position, bool receives)
    {
        const Mesh* mesh = meshes.Box("DecalWall", Vec3(50, 50, 1));
        const Material* material = Glow(emissive);
        MeshRenderer* renderer = Renderer(mesh, material, position);
        renderer->Deserialize(json{{"ModelName", "DecalWall"},
                                   {"MaterialName", ""},
                                   {"CastShadows", false},
                                   {"CastDecals", receives},
                                   {"Outline", false},
                                   {"OutlineColour", Vec3(1, 1, 1)},
                                   {"localMatrix", Mat4x4()},
                                   {"Static", false}});
        // The mesh is no resource of the manager's: it is given again.
        renderer->SetMesh(mesh);
        renderer->SetMaterial(0u, material);
        return renderer;
    }
    Decal* Projected(const Vec3& position, float scale, const json& settings)
    {
        Decal* decal = host.Add<Decal>(host.Object("Decal", position, Vec3(0, 0, 0), Vec3(scale, scale, scale)));
        decal->Deserialize(settings);
        return decal;
    }
};
}

TEST_P(DecalPixels, ADecalLandsOnlyInsideItsBoxAndOnlyOnReceivers)
{
    host.CameraAt("Eye", Vec3(0, 0, 0));
    LoadTextures();
    const Vec3 a(0.1f, 0.1f, 0.3f), b(0.3f, 0.1f, 0.1f);
    // The left half of the picture receives decals, the right half does not.
    const MeshRenderer* receiver = Wall(a, Vec3(-50, 0, 20), true);
    Wall(b, Vec3(50, 0, 20), false);
    // A box of half extent 19.685 file units: 19.685 x 0.025 x 6 = 2.95 world units.
    const float half = 19.685f * 0.025f * 6;
    const Vec4 tint(1, 0.5f, 1, 1);
    Projected(Vec3(0, 3.5f, kFaceDistance), 6,
              json{{"TexName", "Assets\\art\\splat.png"}, {"cutout", false}, {"cutoutval", 0}, {"Tint", tint}});
    const Decal* cut = Projected(Vec3(-5, -3.5f, kFaceDistance), 6,
                                 json{{"TexName", "stencil.png"},
                                      {"cutout", true},
                                      {"cutoutval", 0.5},
                                      {"Tint", Vec4(1, 1, 1, 1)}});
    ASSERT_TRUE(cut->GetTexture());

    const Rgb wallA = Presented(a * 2), wallB = Presented(b * 2);
    Frame();
    ExpectRgb(Scene(U(-1.5f), V(3.5f)), wallA, "no \"Box\" mesh: no decal");

    ResourceManager& resources = host.engine->GetResourceManager();
    resources.AddLoadedResource<Mesh>("Box", SceneMeshes::BoxResource("Box", Vec3(0.5f, 0.5f, 0.5f)));
    resources.SynchronizeData();
    Mesh* box = resources.GetResource<Mesh>("Box");
    ASSERT_NE(box, nullptr);
    const int references = box->GetReferenceCount();
    Frame();
    Frame();
    EXPECT_EQ(box->GetReferenceCount(), references) << "each draw gives back the reference it took";

    ASSERT_TRUE(receiver->GetIfCastDecals()) << "the receiver's record sets CastDecals";
    const Rgb splat = Presented(Vec3(20 / 255.0f * tint.x, 220 / 255.0f * tint.y, 20 / 255.0f * tint.z));
    ExpectRgb(Scene(U(-1.5f), V(3.5f)), splat, "inside the box, on the receiver");
    ExpectRgb(Scene(U(1.5f), V(3.5f)), wallB, "inside the box, on a renderer that receives none");
    ExpectRgb(Scene(U(-1.5f), V(3.5f + half + 0.6f)), wallA, "above the box");
    ExpectRgb(Scene(U(-half - 0.6f), V(3.5f)), wallA, "left of the box");
    // The cut-out decal: texture x runs along the box's x, from -half to +half.
    const Rgb opaque = Presented(Vec3(20 / 255.0f, 220 / 255.0f, 20 / 255.0f));
    ExpectRgb(Scene(U(-5 - half / 2), V(-3.5f)), opaque, "a texel above the threshold");
    ExpectRgb(Scene(U(-5 + half / 2), V(-3.5f)), wallA, "a texel at or below the threshold");
}

INSTANTIATE_TEST_SUITE_P(Builds, DecalPixels, testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         BuildKindName);
