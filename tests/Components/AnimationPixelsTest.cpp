// A skinned mesh drawn by whole frames of a real engine at two times of its clip: the bone
// its vertices follow slides it across the picture.
#include "Components/Animation.h"
#include "Components/MeshRenderer.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/ResourceManager.h"

#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"
#include "Support/SceneHost.h"
#include "Support/ScopedBuildKind.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
constexpr int kWidth = 800, kHeight = 600;
constexpr int kBar = 75; // the game program frames its 16:9 picture in the 4:3 window
constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A 2 x 2 square around its origin, facing both ways, every vertex on the bone "Slider",
// which moves 3.6 along x in the first second (24 ticks) and stays there.
FbxScene SlidingSquare()
{
    FbxScene scene;
    FbxMesh mesh = GridMesh(2, 2, "Metal");
    for (auto& p : mesh.positions)
        p = {p[0] - 1, p[1] - 1, 0};
    const std::size_t faces = mesh.faces.size();
    for (std::size_t f = 0; f < faces; ++f)
        mesh.faces.push_back({mesh.faces[f][0], mesh.faces[f][2], mesh.faces[f][1]});
    FbxBone slider{"Slider", {}, {}};
    for (unsigned v = 0; v < mesh.positions.size(); ++v)
        slider.weights.push_back({v, 1.0f});
    mesh.bones.push_back(slider);
    scene.meshes.push_back(mesh);
    scene.nodes.push_back({"Slider", -1, kIdentity, -1});
    scene.nodes.push_back({"Square", -1, kIdentity, 0});
    scene.animation = "Slide";
    scene.channels["Slider"] = {{0.0, {0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
                                {1.0, {3.6f, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
                                {1000.0, {3.6f, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}}};
    return scene;
}

class AnimationPixels : public BuildKindScene
{
protected:
    void Frame()
    {
        host.engine->GetSystemEventManager().Update();
        host.graphics->Update(0.0f);
        host.graphics->ClearBackground();
        host.graphics->Render();
        if (Game())
        {
            m_pixels.assign(static_cast<std::size_t>(kWidth * kHeight * 4), 0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
        }
        else
            m_pixels = ReadPixels(GL_TEXTURE_2D, host.graphics->GetSceneTexture(0), GL_TEXTURE_2D, 0);
        glGetError(); // an untextured material's colour on a texture slot, refused by GL
    }
    // The red of the camera's picture at view x (world units at depth 10), at its middle
    // height: the game program mirrors and frames it.
    int RedAt(float x) const
    {
        const float t = std::tan(45 * 0.5f * 3.1415927f / 180);
        const float u = 0.5f + 0.5f * x / (10 * t * (800.0f / 600.0f));
        const int px = Game() ? static_cast<int>((1 - u) * kWidth) : static_cast<int>(u * kWidth);
        const int py = Game() ? kBar + (kHeight - 2 * kBar) / 2 : kHeight / 2;
        return m_pixels[static_cast<std::size_t>((py * kWidth + px) * 4)];
    }

    std::vector<unsigned char> m_pixels;
};
}

TEST_P(AnimationPixels, ASkinnedMeshIsDrawnWhereItsClipTimePutsIt)
{
    ASSERT_TRUE(WriteFbx(host.Work() / "Assets" / "Slide.fbx", SlidingSquare()));
    if (IsGameBuild())
    {
        ASSERT_TRUE(WriteGameModel(host.Work() / "Assets" / "Slide.fbx"));
    }
    host.WriteFile("Assets/Slide.txt", "0-24 Slide\n");
    ResourceManager& resources = host.engine->GetResourceManager();
    resources.LoadAsync<Model>((host.Work() / "Assets" / "Slide.fbx").string());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The meshes and the model are listed at different times.
    while ((!resources.GetResource<Mesh>("Square") || !resources.GetResource<Model>("Slide.fbx")) &&
           std::chrono::steady_clock::now() < deadline)
    {
        host.engine->GetSystemEventManager().Update();
        resources.SynchronizeData();
    }
    const Mesh* square = resources.GetResource<Mesh>("Square");
    Model* model = resources.GetResource<Model>("Slide.fbx");
    ASSERT_NE(square, nullptr);
    ASSERT_NE(model, nullptr);

    host.CameraAt("Eye", Vec3(0, 0, 0));
    GameObject* root = host.Object("Slide", Vec3(0, 0, 10));
    // The file's units as world units: the renderer draws models at 1/40. A child keeps its
    // place in the world when it is parented.
    GameObject* child = host.Object("Square", Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(40, 40, 40));
    SceneHost::TransformOf(root).AddChild(OERef<Transform>(SceneHost::TransformOf(child).GetComponentID()));
    SceneHost::TransformOf(child).ForceUpdate();
    child->SetLayerID(1); // the camera's mask
    MeshRenderer* renderer = host.Add<MeshRenderer>(child);
    renderer->SetMesh(square);
    Material glow("Glow.mat", host.graphics);
    glow.SetDiffuse(static_cast<const Texture*>(nullptr));
    glow.SetEmissiveColour(Vec3(0.5f, 0.1f, 0.1f));
    glow.SetDiffuseColour(Vec3(0, 0, 0));
    glow.SetShine(0);
    renderer->SetMaterial(0u, &glow);
    Animation* animation = host.Add<Animation>(root);
    animation->SetAnimationModel(model);

    // Frame 0: the bone at rest, the square around the view's middle.
    animation->PlayAnimationAtFrame("Slide", 0, true);
    Frame();
    ASSERT_EQ(renderer->GetAnimationTransforms().size(), 1u) << "posed by the frame's animation task";
    EXPECT_GT(RedAt(0), 100) << "at rest the square is in the middle";
    EXPECT_LT(RedAt(3), 10);

    // Frame 16 of 24 is 2/3 of a second, 20 ticks at 30 a second: 3 units along x.
    animation->PlayAnimationAtFrame("Slide", 16, true);
    Frame();
    EXPECT_LT(RedAt(0), 10) << "the middle is left behind";
    EXPECT_GT(RedAt(3), 100) << "slid 3 units";
    EXPECT_LT(RedAt(-3), 10);
}

INSTANTIATE_TEST_SUITE_P(Builds, AnimationPixels, testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         BuildKindName);
