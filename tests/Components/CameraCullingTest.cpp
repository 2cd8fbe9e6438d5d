// What a camera's PreRender finds, lists, computes and casts shadows with, in a real engine.
#include "Components/Camera.h"

#include "Components/MeshRenderer.h"
#include "Components/Transform.h"
#include "System/Graphics/Material.h"
#include "System/Task/TaskScheduler.h"

#include "Support/GraphicsInternals.h"
#include "Support/SceneHost.h"
#include "Support/SceneMeshes.h"
#include "Support/WaitUntil.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// The depth values of one shadow map.
std::vector<float> Depths(const FrameBufferObject& map)
{
    // The vector must hold one float for each texel of level 0, because glGetTexImage writes the
    // whole level without knowing how long the array is: a 4 by 4 map needs 16 values.
    const Vec2 size = map.GetSize();
    std::vector<float> values(static_cast<std::size_t>(size.x * size.y));
    glBindTexture(GL_TEXTURE_2D, map.GetColourBuffer(0));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, values.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return values;
}

// Tests add renderers, call Settle, then PreRender, and only then read the camera's lists or
// shadow maps.
class CameraCulling : public testing::Test
{
protected:
    void SetUp() override
    {
        // FAIL in SetUp is fatal, so gtest skips the test body and nothing runs without a graphics
        // context.
        if (!host.Begin())
            FAIL() << "no display";
        host.graphics->SetResolution(Vec2(64, 48));
    }

    MeshRenderer* Renderer(const Mesh* mesh, const Vec3& position, unsigned layer = 1)
    {
        GameObject* object = host.Object("Thing", position);
        object->SetLayerID(layer);
        MeshRenderer* renderer = host.Add<MeshRenderer>(object);
        renderer->SetMesh(mesh);
        return renderer;
    }
    // Files the new renderers in the trees and sizes their boxes, as a frame would.
    void Settle()
    {
        host.engine->GetSystemEventManager().Update();
        host.graphics->EditorUpdate(0);
    }
    void PreRender(Camera& camera)
    {
        camera.PreRender(host.factory->GetComponentPool<MeshRenderer>(), Internals::Tree(*host.graphics, false),
                         Internals::Tree(*host.graphics, true), Vec2(64, 48));
        // The lists may be read only once the camera reports them sorted. ASSERT_TRUE returns from
        // this helper alone, so after a wait that fails the calling test still goes on.
        ASSERT_TRUE(WaitUntil([&camera] { return camera.GetIfListsSorted(); }));
    }
    // Looks in both lists, so a test can ask whether a renderer is drawn at all without caring how
    // its material was classified.
    static bool Lists(const Camera& camera, const MeshRenderer* renderer)
    {
        const auto& o = camera.GetOpaqueList();
        const auto& t = camera.GetTransparentList();
        return std::find(o.begin(), o.end(), renderer) != o.end() || std::find(t.begin(), t.end(), renderer) != t.end();
    }

    // Members are destroyed in reverse order, so the meshes go while the host still exists.
    SceneHost host;
    SceneMeshes meshes;
};
}

TEST_F(CameraCulling, TheMaskAndTheFrustumDecideWhatIsListed)
{
    const Mesh* box = meshes.Box("Crate", Vec3(1, 1, 1));
    Camera* camera = host.CameraAt("Eye", Vec3(0, 0, 0));
    MeshRenderer* ahead = Renderer(box, Vec3(0, 0, 10));
    // Placed well inside the view, so that the mask alone can keep it out.
    MeshRenderer* hidden = Renderer(box, Vec3(1, 0, 12), 2);
    MeshRenderer* behind = Renderer(box, Vec3(0, 0, -10));
    MeshRenderer* fixed = Renderer(box, Vec3(-1, 0, 14));
    fixed->SetStatic(true);
    Settle();

    PreRender(*camera);
    EXPECT_TRUE(Lists(*camera, ahead));
    EXPECT_TRUE(Lists(*camera, fixed)) << "the static tree is queried too";
    EXPECT_FALSE(Lists(*camera, hidden)) << "layer 2 is outside the mask 1";
    EXPECT_FALSE(Lists(*camera, behind));
    // The three are ahead, hidden and fixed; the one behind the camera was already dropped by the
    // frustum query.
    EXPECT_EQ(camera->GetVisibleList().size(), 3u) << "the query lists the masked one; the classification drops it";

    camera->ToggleCameraMask(2);
    camera->SetifFrustumCull(false);
    PreRender(*camera);
    EXPECT_TRUE(Lists(*camera, hidden));
    EXPECT_TRUE(Lists(*camera, behind)) << "culling off lists everything in the trees";

    // Disabled renderers and renderers on disabled objects are never listed.
    ahead->SetIfEnabled(false);
    // Covers both ways of disabling, on the component and on its owner. Culling is still off here,
    // so the frustum cannot be what removes them.
    fixed->GetOwner()->SetIfEnabled(false);
    PreRender(*camera);
    EXPECT_FALSE(Lists(*camera, ahead));
    EXPECT_FALSE(Lists(*camera, fixed));
}

TEST_F(CameraCulling, OpaqueRenderersGroupByMeshAndTransparentOnesGoFarToNear)
{
    // Both boxes have the same size, so only the identity of the mesh can tell the two groups
    // apart.
    const Mesh* a = meshes.Box("A", Vec3(0.5f, 0.5f, 0.5f));
    const Mesh* b = meshes.Box("B", Vec3(0.5f, 0.5f, 0.5f));
    Material glass("Glass.mat", host.graphics);
    glass.SetTransparency(true);
    Camera* camera = host.CameraAt("Eye", Vec3(0, 0, 0));
    std::vector<MeshRenderer*> transparent;
    // The meshes alternate b, a, b, a, so creation order would give 8 runs and grouping has to
    // bring them together.
    for (int i = 0; i < 8; ++i)
        Renderer(i % 2 ? a : b, Vec3(static_cast<float>(i % 3) - 1, 0, 5.0f + static_cast<float>(i)));
    // Depths are deliberately out of order. From far to near they are 20, 14, 9, 6, which are
    // indices 1, 3, 0, 2 in the expected list below.
    for (float z : {9.0f, 20.0f, 6.0f, 14.0f})
    {
        transparent.push_back(Renderer(a, Vec3(0, 1, z)));
        transparent.back()->SetMaterial(&glass);
    }
    Settle();
    PreRender(*camera);

    const std::vector<MeshRenderer*>& opaque = camera->GetOpaqueList();
    ASSERT_EQ(opaque.size(), 8u);
    // Starts at one run and adds one at each change of mesh, so b b b b a a a a counts 2, the
    // least possible with two meshes.
    int runs = 1;
    for (std::size_t i = 1; i < opaque.size(); ++i)
        runs += opaque[i]->GetMesh() != opaque[i - 1]->GetMesh();
    EXPECT_EQ(runs, 2) << "renderers sharing a mesh are adjacent";
    EXPECT_EQ(camera->GetTransparentList(),
              (std::vector<MeshRenderer*>{transparent[1], transparent[3], transparent[0], transparent[2]}));
    for (const MeshRenderer* r : transparent)
        EXPECT_TRUE(r->HasTransparency());
    EXPECT_FALSE(opaque[0]->HasTransparency()) << "no material at all";
}

TEST_F(CameraCulling, ALightNearTheHorizonCastsNoShadowAndTheMaskKeepsOthersOut)
{
    const Mesh* box = meshes.Box("Crate", Vec3(2, 2, 2));
    Camera* camera = host.CameraAt("Eye", Vec3(0, 6, -10), Vec3(20, 0, 0));
    MeshRenderer* caster = Renderer(box, Vec3(0, 2, 5));
    caster->SetIfCastShadows(true);
    Settle();
    // Counts the texels nearer than depth 1, the value left where nothing was drawn. It reads the
    // map as the latest PreRender left it.
    auto covered = [&](unsigned cascade) {
        const std::vector<float> d = Depths(camera->GetShadowMap(cascade));
        return std::count_if(d.begin(), d.end(), [](float v) { return v < 1.0f; });
    };

    // Seen from the origin this light stands about 84 degrees up, the later one at (10, 2, 0) only
    // about 11. The count above zero here shows that the caster is in reach, which gives the zeros
    // below their meaning.
    host.graphics->SetShadowLightPosition(Vec3(0, 10, 1));
    PreRender(*camera);
    EXPECT_GT(covered(0), 0) << "a light well above the horizon draws the caster";

    // The previous pass drew into these maps, so zero also shows that its depths do not linger.
    host.graphics->SetShadowLightPosition(Vec3(10, 2, 0));
    PreRender(*camera);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(covered(i), 0) << "cascade " << i << " stays at depth 1";

    // Outside the mask it casts nothing either, and without the flag nothing is cast.
    host.graphics->SetShadowLightPosition(Vec3(0, 10, 1));
    // The high light is back, so the layer is the only reason left for an empty map. Each later
    // step likewise restores the previous condition before changing its own.
    caster->GetOwner()->SetLayerID(4);
    PreRender(*camera);
    EXPECT_EQ(covered(0), 0);
    caster->GetOwner()->SetLayerID(1);
    caster->SetIfCastShadows(false);
    PreRender(*camera);
    EXPECT_EQ(covered(0), 0);
    host.graphics->SetIfShadowsEnabled(false);
    caster->SetIfCastShadows(true);
    PreRender(*camera);
    EXPECT_EQ(covered(0), 0) << "global shadows off";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(CameraCullingConcurrency, ModelMatricesFromWorkerTasksEqualTheSingleThreadedOnes)
{
    SceneHost host;
    if (!host.Begin())
        FAIL() << "no display";
    std::vector<MeshRenderer*> renderers;
    std::vector<Mat4x4> expected;
    for (int i = 0; i < 1000; ++i)
    {
        const float f = static_cast<float>(i);
        // Position, rotation and scale vary with the index, so a matrix written to the wrong
        // renderer shows up. Index 500 gets position (500, -250, 3) and an x scale of 2.
        GameObject* object = host.Object("Thing", Vec3(f, -f * 0.5f, 3), Vec3(f, f * 2, -f), Vec3(1 + f / 500, 2, 0.5f));
        renderers.push_back(host.Add<MeshRenderer>(object));
        // The expected value is worked out on this thread before any task is queued. The 0.025
        // scale, the order of the product and the transpose must match ComputeTransform.
        Mat4x4 w = SceneHost::TransformOf(object).GetTransformMatrix();
        Mat4x4 scale;
        scale.Scale(Vec3(0.025f, 0.025f, 0.025f));
        expected.push_back((w * scale).Transpose());
    }
    std::atomic<unsigned> counter{0};
    TaskScheduler& scheduler = host.engine->GetScheduler();
    for (MeshRenderer* renderer : renderers)
        scheduler.AddTask(renderer, &MeshRenderer::ComputeTransform, &counter);
    // Each task counts once, so 1000 must equal the number of renderers made above. Reading a
    // matrix earlier could race with the worker writing it, and the tasks hold the address of this
    // local counter.
    ASSERT_TRUE(WaitUntil([&counter] { return counter.load() == 1000u; }));
    for (std::size_t i = 0; i < renderers.size(); ++i)
        for (int k = 0; k < 16; ++k)
            ASSERT_FLOAT_EQ(renderers[i]->GetMVP().m[k], expected[i].m[k]) << "renderer " << i << " element " << k;
}
