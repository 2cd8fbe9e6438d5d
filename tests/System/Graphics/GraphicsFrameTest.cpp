// The renderer's frame: camera order, light uniforms, the animation tasks, the GL state the
// passes leave and what the effect stand-ins were asked to draw.
#include "System/Graphics/Graphics.h"

#include "Components/Animation.h"
#include "Components/Camera.h"
#include "Components/Decal.h"
#include "Components/DirectionalLight.h"
#include "Components/GUIObject.h"
#include "Components/LineRenderer.h"
#include "Components/MeshRenderer.h"
#include "Components/ParticleEmitter.h"
#include "Components/PointLight.h"
#include "Components/TextRenderer.h"
#include "Components/TrailRenderer.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/ParticleSystem.h"

#include "Support/GlContext.h"
#include "Support/GraphicsInternals.h"
#include "Support/SceneHost.h"
#include "Support/ScopedBuildKind.h"
#include "Support/WaitUntil.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
class GraphicsFrame : public BuildKindScene
{
protected:
    void Frame()
    {
        host.engine->GetSystemEventManager().Update();
        host.graphics->EditorUpdate(0);
        host.graphics->ClearBackground();
        host.graphics->Render();
    }
};
using GraphicsFrameConcurrency = GraphicsFrame;
}

TEST_P(GraphicsFrame, CamerasSortStablyByOrderAlone)
{
    // (order, alive and enabled) in creation order.
    const struct
    {
        int order;
        bool live;
    } table[] = {{2, true}, {0, false}, {1, true}, {0, true}, {2, false}, {-1, true}, {1, false}};
    std::vector<unsigned> ids;
    for (const auto& row : table)
    {
        Camera* camera = host.CameraAt("Eye", Vec3(0, 0, 0));
        camera->SetRenderOrder(row.order);
        camera->SetIfEnabled(row.live);
        ids.push_back(camera->GetComponentID());
    }
    host.engine->GetSystemEventManager().Update();
    host.graphics->SortCameras();
    // Equal orders keep their places; the dead and disabled sort as the rest do.
    const std::vector<unsigned> expected = {ids[5], ids[1], ids[3], ids[2], ids[6], ids[0], ids[4]};
    EXPECT_EQ(Internals::Cameras(*host.graphics), expected);
    Frame(); // the disabled ones are passed over, the rest drawn
    EXPECT_FALSE(host.factory->GetComponentPool<Camera>()[ids[1]].GetIfDrewLastFrame());
    EXPECT_TRUE(host.factory->GetComponentPool<Camera>()[ids[3]].GetIfDrewLastFrame());
}

TEST_P(GraphicsFrame, TheLightingProgramGetsAtMostFourAndFortyEightLights)
{
    for (int i = 0; i < 50; ++i)
    {
        PointLight* light = host.Add<PointLight>(host.Object("Bulb", Vec3(static_cast<float>(i), 0, 0)));
        light->SetLightIntensity(static_cast<float>(i));
    }
    std::vector<DirectionalLight*> suns;
    for (int i = 0; i < 6; ++i)
        suns.push_back(host.Add<DirectionalLight>(host.Object("Sun", Vec3(0, 0, 0), Vec3(90.0f - 10.0f * i, 0, 0))));
    suns[1]->SetIfCastShadows(true);
    suns[2]->SetIfCastShadows(true);
    host.factory->GetComponentPool<PointLight>()[0].SetIfEnabled(false);

    ShaderProgram& program = host.graphics->GetLightPassShader();
    host.graphics->InputLightData(program);
    const GLuint id = program();
    EXPECT_EQ(UniformInt(id, "numPointLights"), 48);
    EXPECT_EQ(UniformInt(id, "numDirectionalLights"), 4);
    // Pool order, the disabled one skipped.
    EXPECT_EQ(UniformFloats(id, "pointLights[0].intensity", 1)[0], 1.0f);
    EXPECT_EQ(UniformFloats(id, "pointLights[47].intensity", 1)[0], 48.0f);
    EXPECT_EQ(UniformFloats(id, "pointLights[3].linear", 1)[0], 0.009f);
    EXPECT_EQ(UniformFloats(id, "pointLights[3].position", 3)[0], 4.0f);
    // The last shadow caster in pool order gives the shadow light, -10 times its direction.
    const Vec3 direction = SceneHost::TransformOf(suns[2]->GetOwner()).GetRotationMatrix3().GetCol3(2);
    const Vec3 shadow = host.graphics->GetShadowLightPosition();
    EXPECT_NEAR(shadow.y, -10 * direction.y, 1e-5f);
    EXPECT_NEAR(UniformFloats(id, "directionalLight[2].direction", 3)[1], direction.y, 1e-6f);
}

TEST_P(GraphicsFrame, PassesLeaveTheStateTheyFoundAndTheStandInsCountTheirDraws)
{
    Camera* camera = host.CameraAt("Eye", Vec3(0, 0, 0));
    camera->SetBloomEnabled(true);
    TrailRenderer* trail = host.Add<TrailRenderer>(host.Object("Trail", Vec3(0, 0, 5)));
    LineRenderer* line = host.Add<LineRenderer>(host.Object("Line", Vec3(0, 0, 5)));
    TextRenderer* text = host.Add<TextRenderer>(host.Object("Text", Vec3(0, 0, 5)));
    GUIObject* label = host.Add<GUIObject>(host.Object("Label", Vec3(0, 0, 0)));
    Font font;
    label->SetIsFont(true);
    label->SetFont(&font);
    ParticleSystem& particles = *host.factory->GetParticleSystem();

    // Camera::Render alone, entered in the state it expects.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    host.engine->GetSystemEventManager().Update();
    DynamicAabbTree first, second;
    camera->PreRender(host.factory->GetComponentPool<MeshRenderer>(), first, second, Vec2(800, 600));
    std::vector<GUIObject*> gui;
    camera->Render(host.factory->GetComponentPool<MeshRenderer>(), host.factory->GetComponentPool<ParticleEmitter>(),
                   host.factory->GetComponentPool<TrailRenderer>(), host.factory->GetComponentPool<LineRenderer>(),
                   gui, host.factory->GetComponentPool<Decal>(), Vec2(800, 600));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LESS);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    EXPECT_EQ(trail->GetRenderCount(), 1u);
    EXPECT_EQ(line->GetRenderCount(), 1u);
    EXPECT_EQ(particles.GetVFXRenderCount(), 1u);

    // A frame: the text pass and the GUI text, then effects off and the GUI hidden.
    Frame();
    EXPECT_EQ(trail->GetRenderCount(), 2u);
    EXPECT_EQ(text->GetRenderCount(), 1u);
    EXPECT_EQ(label->GetFontRenderCount(), 1u);
    host.graphics->SetIfVFXEnabled(false);
    host.graphics->HideGUI();
    line->SetIfEnabled(false);
    Frame();
    EXPECT_EQ(trail->GetRenderCount(), 2u) << "global effects off";
    EXPECT_EQ(particles.GetVFXRenderCount(), 2u);
    EXPECT_EQ(text->GetRenderCount(), 2u) << "text still draws with the GUI hidden";
    EXPECT_EQ(label->GetFontRenderCount(), 1u);
    EXPECT_TRUE(Internals::GuiSorted(*host.graphics)) << "the sort task never outlives the frame";
}

TEST_P(GraphicsFrame, ACameraWithNoSizeToDrawAtDrawsNothing)
{
    Camera* camera = host.CameraAt("_EDITORCAMERA", Vec3(0, 0, 0));
    Frame();
    // The library's editor camera draws at the editor viewport, unset here.
    EXPECT_EQ(camera->GetIfDrewLastFrame(), Game());
    host.graphics->SetEditorCamViewport(Vec2(0, 0), Vec2(320, 200));
    Frame();
    EXPECT_TRUE(camera->GetIfDrewLastFrame());
    EXPECT_FLOAT_EQ(camera->GetAspectRatio(), Game() ? 800.0f / 600.0f : 1.6f);
}

TEST_P(GraphicsFrameConcurrency, AnimationsNearAGameCameraAdvanceOncePerFrame)
{
    // An animation 199 units from one camera, one 201 away, one near two cameras.
    Camera* eye = host.CameraAt("Eye", Vec3(0, 0, 0));
    host.CameraAt("Other", Vec3(5, 0, 0));
    Animation* inside = host.Add<Animation>(host.Object("In", Vec3(0, 0, 199)));
    Animation* outside = host.Add<Animation>(host.Object("Out", Vec3(0, 0, -201)));
    Animation* shared = host.Add<Animation>(host.Object("Shared", Vec3(2, 0, 0)));
    Camera* editor = host.CameraAt("_EDITORCAMERA", Vec3(0, 0, -201));
    editor->SetIfEnabled(false);
    host.engine->GetSystemEventManager().Update();
    auto frame = [this] {
        host.graphics->Update(0.016f);
        host.graphics->Render(); // waits for every animation task
    };

    frame();
    EXPECT_EQ(inside->GetUpdateCount(), 1u);
    EXPECT_EQ(outside->GetUpdateCount(), 0u);
    EXPECT_EQ(shared->GetUpdateCount(), 1u) << "one task however many cameras are near";

    // The editor camera counts only in the game program, where every camera is a game one.
    editor->SetIfEnabled(true);
    frame();
    EXPECT_EQ(outside->GetUpdateCount(), Game() ? 1u : 0u);
    editor->SetIfEnabled(false);

    // A camera that does not cull advances every animation.
    eye->SetifFrustumCull(false);
    frame();
    EXPECT_EQ(outside->GetUpdateCount(), Game() ? 2u : 1u);
    EXPECT_EQ(inside->GetUpdateCount(), 3u);
    // No animation near: no task, and the frame still renders.
    for (Animation* a : {inside, outside, shared})
        a->SetIfEnabled(false);
    const unsigned renders = host.graphics->GetRenderCount();
    frame();
    EXPECT_EQ(host.graphics->GetRenderCount(), renders + 1);
}

INSTANTIATE_TEST_SUITE_P(Builds, GraphicsFrame, testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         BuildKindName);
INSTANTIATE_TEST_SUITE_P(Builds, GraphicsFrameConcurrency,
                         testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram), BuildKindName);
