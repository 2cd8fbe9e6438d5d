// What the renderer does every frame: the update task with its animation tasks, and the
// frame drawn on the main thread.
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
#include "Components/Transform.h"
#include "Core/BuildKind.h"
#include "Core/Profiler.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Skybox.h"
#include "System/Graphics/Texture.h"
#include "System/Math/OEMath.h"
#include "System/Task/TaskScheduler.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

namespace OrvaneEngine
{
namespace
{
// These limits size the name tables below and stop InputLightData from indexing past them.
constexpr std::size_t kMaxDirectionalLights = 4;
constexpr std::size_t kMaxPointLights = 48;

// The light uniforms' names, built once: the lighting pass sets them every frame.
struct LightNames
{
    // The inner index is a contract with InputLightData, which picks names by number: reordering
    // the suffixes in the constructor would send values to the wrong uniforms.
    std::array<std::array<std::string, 4>, kMaxDirectionalLights> directional;
    std::array<std::array<std::string, 9>, kMaxPointLights> point;

    LightNames()
    {
        static const char* const kDirectional[4] = {"].direction", "].ambient", "].diffuse", "].specular"};
        static const char* const kPoint[9] = {"].position", "].ambient",  "].diffuse", "].specular", "].scaleX",
                                              "].intensity", "].constant", "].linear",  "].quadratic"};
        // Each name is joined from prefix, index and suffix: point[2][5] becomes
        // "pointLights[2].intensity".
        for (std::size_t i = 0; i < kMaxDirectionalLights; ++i)
            for (std::size_t k = 0; k < 4; ++k)
                directional[i][k] = "directionalLight[" + std::to_string(i) + kDirectional[k];
        for (std::size_t i = 0; i < kMaxPointLights; ++i)
            for (std::size_t k = 0; k < 9; ++k)
                point[i][k] = "pointLights[" + std::to_string(i) + kPoint[k];
    }
};

const LightNames& Names()
{
    // Built on the first call and kept until the program ends, so later frames build no strings.
    static const LightNames names;
    return names;
}

// Gives null when the component has no owner, so callers test the result before using it.
const Transform* TransformOf(const Component& component)
{
    const GameObject* owner = component.GetOwner();
    return owner ? owner->GetComponent<Transform>() : nullptr;
}

void BindTexture(unsigned unit, unsigned texture)
{
    // The chosen unit stays active afterwards, so a later plain glBindTexture acts on that same
    // unit.
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}
}

bool Graphics::OnGLThread()
{
    // The checks run left to right: without a renderer, or before GL is ready, the answer is false
    // and the thread id is not compared.
    return s_renderer && s_renderer->m_glReady && std::this_thread::get_id() == s_renderer->m_glThread;
}

void Graphics::BeginProfile(const char* name)
{
    // The three profile wrappers test the same condition, so a section is opened and closed under
    // the same rule, and a game build records none.
    if (m_profiler && !IsGameBuild())
        m_profiler->BeginSection<Graphics>(name);
}

void Graphics::ResumeProfile(const char* name)
{
    if (m_profiler && !IsGameBuild())
        m_profiler->ResumeSection<Graphics>(name);
}

void Graphics::EndProfile(const char* name)
{
    if (m_profiler && !IsGameBuild())
        m_profiler->EndSection<Graphics>(name);
}

// ---------------------------------------------------------------------------------------
// Update

void Graphics::Update(float dt)
{
    // This section is closed in MarkUpdateFinished, which may run on another thread when the last
    // animation task ends there.
    BeginProfile("Update");
    try
    {
        RefreshTrees(false);
        m_updates.fetch_add(1);
        PostAnimations(dt);
    }
    catch (...)
    {
        // Render waits on the flag: a failed update still ends that wait.
        MarkUpdateFinished();
        throw;
    }
}

void Graphics::EditorUpdate(float /*dt*/)
{
    // The animation counts stay the last update's, all done: no animation runs here.
    try
    {
        RefreshTrees(true);
    }
    catch (...)
    {
        // The flag is raised directly and not through MarkUpdateFinished, which would also end an
        // "Update" section that was not opened here.
        m_updateFinished.store(true, std::memory_order_release);
        throw;
    }
    ++m_editorUpdates;
    m_updateFinished.store(true, std::memory_order_release);
}

// Gathers the enabled animations that matter to at least one enabled game camera, then runs each
// one once, as a task when there is a scheduler. The update counts as finished when the last of
// them has been counted, or at once when there are none.
void Graphics::PostAnimations(float dt)
{
    m_animationsDone.store(0);
    m_animationTotal.store(0);
    m_animationScratch.clear();
    if (m_factory)
    {
        Factory<Camera>& cameras = m_factory->GetComponentPool<Camera>();
        Factory<Animation>& animations = m_factory->GetComponentPool<Animation>();
        for (const Camera& camera : cameras)
        {
            if (!camera.GetIfEnabled() || !IsGameCamera(camera))
                continue;
            const Vec3 eye = camera.GetPosition();
            const bool everywhere = !camera.GetIfFrustumCull();
            for (Animation& animation : animations)
            {
                if (!animation.GetIfEnabled())
                    continue;
                const Transform* t = TransformOf(animation);
                // The limit is a squared distance, 200 units, which spares a square root: at 150
                // units 22500 passes, at 250 units 62500 does not. An animation without a
                // Transform has no position to test, so it runs only if some game camera has
                // frustum culling off.
                if (everywhere || (t && (t->GetWorldPosition() - eye).LengthSqr() < 40000.0f))
                    m_animationScratch.push_back(&animation);
            }
        }
        // One task per animation, however many cameras see it.
        std::sort(m_animationScratch.begin(), m_animationScratch.end());
        // std::unique drops only neighbouring duplicates, which is why the sort comes first: A, B,
        // A becomes A, A, B and then A, B. A duplicate left in would advance its animation twice
        // by dt, possibly on two threads at once.
        m_animationScratch.erase(std::unique(m_animationScratch.begin(), m_animationScratch.end()),
                                 m_animationScratch.end());
    }
    const unsigned total = static_cast<unsigned>(m_animationScratch.size());
    // The total must be stored before the first task is posted, since each task compares its own
    // count with it to find out whether it is the last.
    m_animationTotal.store(total);
    if (total == 0)
    {
        // With no animation there is no last task to raise the flag, so it is raised here;
        // otherwise Render would wait forever.
        MarkUpdateFinished();
        return;
    }
    // Without a scheduler the animations run here one after another, and the last call raises the
    // flag before this loop returns.
    for (Animation* animation : m_animationScratch)
    {
        if (m_scheduler)
            m_scheduler->AddTask(this, &Graphics::UpdateAnimationParallel, animation, dt);
        else
            UpdateAnimationParallel(animation, dt);
    }
}

void Graphics::UpdateAnimationParallel(Animation* animation, float dt)
{
    // Counted whatever happens: Render and the frame chain wait for the count.
    try
    {
        // An exception from one animation is logged and goes no further, so the others still run
        // and the count still reaches its total.
        animation->Update(dt);
    }
    catch (const std::exception& e)
    {
        std::cout << "Animation Error : " << e.what() << std::endl;
    }
    catch (...)
    {
        std::cout << "Animation Error : an unknown error" << std::endl;
    }
    // fetch_add returns the value before the addition, so exactly one task sees the total: with
    // three tasks it returns 0, 1 and 2, and the one that got 2 marks the update finished.
    if (m_animationsDone.fetch_add(1) + 1 == m_animationTotal.load())
        MarkUpdateFinished();
}

void Graphics::MarkUpdateFinished()
{
    // Closed first: once the flag is up the main thread opens sections of its own.
    EndProfile("Update");
    // The release store pairs with the acquire load in Render: once the main thread sees the flag,
    // it also sees what this thread wrote before it.
    m_updateFinished.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------
// Cameras and lights

void Graphics::SortCameras()
{
    if (!m_factory)
        return;
    Factory<Camera>& pool = m_factory->GetComponentPool<Camera>();
    // A rule that also weighs the cameras' state is no strict weak ordering; the state
    // is checked when the cameras are drawn.
    auto order = [&pool](unsigned id) { return pool.contains(id) ? pool[id].GetRenderOrder() : 0; };
    // Lower orders come first, and Render draws cameras in this sequence. The stable sort keeps
    // cameras of equal order as they were, so they do not swap places between sorts. An id no
    // longer in the pool counts as order 0.
    std::stable_sort(m_cameras.begin(), m_cameras.end(),
                     [&order](unsigned a, unsigned b) { return order(a) < order(b); });
}

// Sends the enabled lights to the program, packed from slot 0 so that disabled ones leave no gap,
// and then the number of slots filled. It uses m_factory without a test, so the caller must have
// one. It also updates m_shadowLightPosition on the way.
void Graphics::InputLightData(ShaderProgram& program)
{
    program.EnableShader();
    const LightNames& names = Names();
    int count = 0;
    for (const DirectionalLight& light : m_factory->GetComponentPool<DirectionalLight>())
    {
        if (!light.GetIfEnabled())
            continue;
        const Transform* t = TransformOf(light);
        const Vec3 direction = t ? t->GetRotationMatrix3().GetCol3(2) : Vec3(0, 0, 1);
        // The position is ten units back against the light's direction: a light pointing along (0,
        // -1, 0) gives (0, 10, 0). With several enabled shadow casters the last one in the pool
        // decides.
        if (light.GetIfCastShadows())
            m_shadowLightPosition = direction * -10.0f;
        // This continues where the point light loop breaks: a light beyond the fourth gets no
        // uniforms but may still set the shadow position above.
        if (static_cast<std::size_t>(count) >= kMaxDirectionalLights)
            continue;
        const auto& n = names.directional[static_cast<std::size_t>(count)];
        program.SetVec3(n[0], direction);
        program.SetVec3(n[1], light.GetAmbient());
        program.SetVec3(n[2], light.GetDiffuse());
        program.SetVec3(n[3], light.GetSpecular());
        ++count;
    }
    program.SetInt("numDirectionalLights", count);

    count = 0;
    for (PointLight& light : m_factory->GetComponentPool<PointLight>())
    {
        if (static_cast<std::size_t>(count) >= kMaxPointLights)
            break;
        if (!light.GetIfEnabled())
            continue;
        const Transform* t = TransformOf(light);
        const auto& n = names.point[static_cast<std::size_t>(count)];
        program.SetVec3(n[0], t ? t->GetWorldPosition() : Vec3(0, 0, 0));
        program.SetVec3(n[1], light.GetAmbient());
        program.SetVec3(n[2], light.GetDiffuse());
        program.SetVec3(n[3], light.GetSpecular());
        program.SetFloat(n[4], light.GetRadius());
        program.SetFloat(n[5], light.GetLightIntensity());
        // The falloff terms are the same for every point light; only the radius and intensity sent
        // above vary.
        program.SetFloat(n[6], 1.0f);
        program.SetFloat(n[7], 0.009f);
        program.SetFloat(n[8], 0.0032f);
        ++count;
    }
    program.SetInt("numPointLights", count);
}

void Graphics::InputFogData(ShaderProgram& program)
{
    // The program is not enabled here, unlike in InputLightData, so that is left to the caller.
    program.SetInt("rangedBased", m_fogRangedBased ? 1 : 0);
    program.SetInt("fogOperator", m_fogOperator);
    program.SetFloat("fogDensity", m_fogDensity);
    program.SetVec4("fogColour", m_fogColour);
}

// Draws the sky cube into the camera's main buffer, blending two skyboxes when both are set, and
// then puts back the depth, culling and draw buffer state it changed. In the editor program a game
// camera gets its sky even when m_skyboxEnabled is off; other cameras need it on.
void Graphics::RenderSkybox(Camera& camera, const Mat4x4& view, const Mat4x4& projection)
{
    // The game program draws the sky for every camera while it is enabled.
    const bool wanted = IsGameBuild() ? m_skyboxEnabled : (IsGameCamera(camera) || m_skyboxEnabled);
    if (!wanted)
        return;
    const bool main = m_skyboxes[0] != nullptr;
    // The second skybox stands in when the first is missing. It is then drawn alone with weight 0,
    // since the blend further down needs both.
    const Skybox* sky = main ? m_skyboxes[0] : m_skyboxes[1];
    if (!sky)
        return;

    camera.GetMainBuffer().BindFrameBuffer();
    // Only the colour: image 1 keeps the positions fog reads.
    const GLenum colourOnly = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &colourOnly);
    // The viewer is inside the cube, so its front faces are dropped and the back faces are kept.
    glCullFace(GL_FRONT);
    ShaderProgram& program = GetSkyShader();
    program.EnableShader();
    program.SetVec3("tint", m_skyboxTint);
    Mat4x4 rotationOnly = view;
    // Elements 12 to 14 hold the translation of the view matrix. With them at zero the cube stays
    // centred on the camera, so moving never brings the sky nearer.
    rotationOnly.m[12] = rotationOnly.m[13] = rotationOnly.m[14] = 0;
    program.SetMat4("view", rotationOnly);
    program.SetMat4("projection", projection);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, sky->GetTextureID());
    program.SetInt("skybox", 0);
    if (main && m_skyboxes[1])
    {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_CUBE_MAP, m_skyboxes[1]->GetTextureID());
        program.SetInt("skybox2", 1);
        program.SetFloat("weight", m_skyboxWeight);
    }
    else
        program.SetFloat("weight", 0.0f);
    // GL_LEQUAL also passes a fragment whose depth equals the stored one, as for sky at the far
    // plane over a cleared depth buffer; GL_LESS would reject it.
    glDepthFunc(GL_LEQUAL);
    glBindVertexArray(sky->GetVertexArray());
    glActiveTexture(GL_TEXTURE0);
    glDrawArrays(GL_TRIANGLES, 0, 36);
    glBindVertexArray(0);
    glDepthFunc(GL_LESS);
    glCullFace(GL_BACK);
    static const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // The draw buffer list belongs to the framebuffer object, so it must be restored while the
    // main buffer is still bound, or later passes would write no positions to image 1.
    glDrawBuffers(2, both);
}

// ---------------------------------------------------------------------------------------
// The frame

void Graphics::WaitForUpdate() const
{
    // Render lowers the finished flag after each frame, so waiting with no update on its way would
    // never end.
    if (!m_updateExpected.load(std::memory_order_relaxed))
        return;
    while (!m_updateFinished.load(std::memory_order_acquire) ||
           m_animationsDone.load(std::memory_order_acquire) < m_animationTotal.load())
        std::this_thread::yield();
}

// Draws one frame on the GL thread: waits for the update, draws each enabled camera, blends the
// game cameras into m_compositeTarget and presents that target last. It uses up one finished
// update, whose flag it lowers on each way out.
void Graphics::Render()
{
    // This wait has no early way out, so each call needs an Update or EditorUpdate that finishes.
    // The flag alone is not enough: the animation count must have reached its total too.
    while (!m_updateFinished.load(std::memory_order_acquire) ||
           m_animationsDone.load(std::memory_order_acquire) < m_animationTotal.load())
        std::this_thread::yield();
    m_updateExpected.store(false, std::memory_order_relaxed);
    ++m_renders;
    if (!m_glReady || !m_factory)
    {
        // Even with nothing to draw, the frame empties the debug queues, which would otherwise
        // keep growing, and lowers the flag so the next call waits for a new update.
        ClearDebugQueues();
        m_updateFinished.store(false, std::memory_order_relaxed);
        return;
    }

    // Lowered before the task is posted: done afterwards, it could wipe out the signal of a sort
    // that had already ended, and the waits below would spin forever.
    m_guiSorted.store(false);
    if (m_scheduler)
        m_scheduler->AddTask(this, &Graphics::SortGUIObjects);
    else
        SortGUIObjects();

    Factory<MeshRenderer>& meshes = m_factory->GetComponentPool<MeshRenderer>();
    Factory<Camera>& cameras = m_factory->GetComponentPool<Camera>();
    Factory<TextRenderer>& texts = m_factory->GetComponentPool<TextRenderer>();
    Factory<ParticleEmitter>& emitters = m_factory->GetComponentPool<ParticleEmitter>();
    Factory<TrailRenderer>& trails = m_factory->GetComponentPool<TrailRenderer>();
    Factory<Decal>& decals = m_factory->GetComponentPool<Decal>();
    Factory<LineRenderer>& lines = m_factory->GetComponentPool<LineRenderer>();
    m_factory->GetComponentPool<DirectionalLight>();
    m_factory->GetComponentPool<PointLight>();
    // Opened and closed empty so that each camera below can resume the same section.
    BeginProfile("Prerender");
    EndProfile("Prerender");

    for (unsigned id : m_cameras)
    {
        Camera& camera = cameras.at(id);
        if (!camera.GetIfEnabled())
            continue;
        const bool game = IsGameCamera(camera);
        const Vec2 size = game ? m_renderContext[1] : m_editorViewportSize;
        // An unset editor viewport or a minimised window: nothing to draw at.
        if (!(size.x > 0 && size.y > 0))
            continue;
        ResumeProfile("Prerender");
        // Built before PreRender brings the aspect ratio to this size.
        const Mat4x4 projection = camera.GetProjectionMatrix();
        const Mat4x4 view = camera.GetViewMatrix();
        {
            // The lock covers only PreRender, which is given both trees; it is released before the
            // drawing starts.
            std::lock_guard<std::mutex> lock(m_treeLock);
            camera.PreRender(meshes, m_dynamicTree, m_staticTree, size);
        }
        const Vec3 eye = camera.GetPosition();
        // Gamma is 1 only when both the camera and the global switch have bloom on; either one off
        // gives 1.35.
        const float gamma = camera.GetBloomEnabled() && m_globalBloom ? 1.0f : 1.35f;
        // Uniform values belong to one program and the matrices change with each camera, so every
        // forward program is set again for every camera.
        for (ShaderProgram& program : m_forwardPrograms)
        {
            program.EnableShader();
            program.SetMat4("view", view);
            program.SetMat4("projection", projection);
            program.SetVec3("viewPos", eye);
            program.SetFloat("gamma", gamma);
        }
        EndProfile("Prerender");

        // The state the passes expect: the set-up leaves blending on until a camera drew.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_BLEND);
        camera.Render(meshes, emitters, trails, lines, m_guiObjects, decals, size);

        // Text.
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        ShaderProgram& text = GetTextShader();
        text.EnableShader();
        for (TextRenderer& renderer : texts)
        {
            if (!renderer.GetIfEnabled())
                continue;
            text.SetFloat("width", size.x);
            text.SetFloat("height", size.y);
            const bool flat = renderer.Get2D();
            // Chosen for each renderer, as flat and world text can be mixed in the pool: flat text
            // ignores the camera's matrices, the rest uses them.
            text.SetMat4("proj", flat ? m_textProjection : projection);
            text.SetMat4("view", flat ? Mat4x4() : view);
            renderer.Render(text);
        }
        glDisable(GL_DEPTH_TEST);

        if (!game)
            RenderAllPrimitives(view, projection);
        else
        {
            // Each game camera's image is blended over what the target already holds, so a camera
            // later in m_cameras covers an earlier one where its alpha is high.
            m_compositeTarget.BindFrameBuffer();
            ShaderProgram& copy = GetCopyShader();
            copy.EnableShader();
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            BindTexture(0, camera.GetColourBuffer(0));
            copy.SetInt("image", 0);
            RenderQuad();
            glDisable(GL_BLEND);
            glEnable(GL_DEPTH_TEST);
        }

        glEnable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_DEPTH_TEST);
        // GuiPass walks m_guiObjects, so the sort must have ended first. The sort is posted once
        // per frame, so for later cameras this passes at once.
        while (!m_guiSorted.load(std::memory_order_acquire))
            std::this_thread::yield();
        if (m_guiVisible)
            GuiPass();
        glDisable(GL_BLEND);
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
    }
    // The sort task never outlives the frame.
    while (!m_guiSorted.load(std::memory_order_acquire))
        std::this_thread::yield();

    // Cleared only after the camera loop, so each editor camera has drawn the same shapes.
    ClearDebugQueues();

    glDisable(GL_CULL_FACE);
    const bool game = IsGameBuild();
    // A game build presents into the window's framebuffer, inside the framed viewport; the editor
    // presents into m_presentTarget instead, and only the window image is flipped.
    if (game)
    {
        glViewport(static_cast<GLint>(m_framedViewport[0]), static_cast<GLint>(m_framedViewport[1]),
                   static_cast<GLsizei>(m_framedViewport[2]), static_cast<GLsizei>(m_framedViewport[3]));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    else
        m_presentTarget.BindFrameBuffer();
    ShaderProgram& present = GetPresentShader();
    present.EnableShader();
    BindTexture(0, m_compositeTarget.GetColourBuffer(0));
    present.SetInt("flip", game ? 1 : 0);
    present.SetFloat("gamma", m_gamma);
    present.SetInt("image", 0);
    RenderQuad();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glEnable(GL_CULL_FACE);
    // Lowered at the very end, so the next update must not raise the flag before this point: this
    // store would erase it and the next Render would wait for a signal already given.
    m_updateFinished.store(false, std::memory_order_relaxed);
}

// Draws the GUI objects in list order, later ones over earlier ones. The caller sets up blending
// and turns off culling and the depth test; objects without a Transform are skipped.
void Graphics::GuiPass()
{
    const float w = m_renderContext[1].x, h = m_renderContext[1].y;
    for (GUIObject* object : m_guiObjects)
    {
        if (!object->GetIfEnabled())
            continue;
        const Transform* t = TransformOf(*object);
        if (!t)
            continue;
        // An object marked as font but without a font set falls through and is drawn from its
        // texture, if it has one.
        if (object->GetIsFont() && object->GetFont())
        {
            ShaderProgram& text = GetTextShader();
            text.EnableShader();
            // This projection leaves x and y alone and only negates z, so text positions are not
            // scaled by the viewport size as images are.
            text.SetMat4("proj", Mat4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1));
            text.SetMat4("view", Mat4x4());
            object->RenderFont(text);
            continue;
        }
        const Texture* texture = object->GetTexture();
        if (!texture)
            continue;
        ShaderProgram& ui = GetUIShader();
        ui.EnableShader();
        BindTexture(0, texture->GetID());
        ui.SetVec2("viewportSize", Vec2(w, h));
        ui.SetVec3("translation", object->GetIfUseWorld() ? t->GetWorldPosition() : t->GetLocalPosition());
        ui.SetVec3("scale", t->GetLocalScale());
        ui.SetMat4("view", Mat4x4());
        // The origin is the middle of the screen and one unit is one pixel of the render size: at
        // 1920 by 1080, x runs from -960 to 960 and y from -540 to 540.
        ui.SetMat4("proj", OEMath::GetOrthoProjMat(-w / 2, w / 2, -h / 2, h / 2, -1, 1));
        // The stored rotation is in degrees while std::cos and std::sin take radians: 90 becomes
        // about 1.5708.
        const float r = object->GetRotation() * OEMath::kPi / 180;
        ui.SetMat3("rotation", Mat3x3(std::cos(r), -std::sin(r), 0, std::sin(r), std::cos(r), 0, 0, 0, 1));
        ui.SetInt("image", 0);
        ui.SetFloat("alpha", object->GetAlpha());
        ui.SetVec4("tint", object->GetTint());
        ui.SetBool("alphaCut", object->GetCutout());
        ui.SetFloat("alphaVal", object->GetCutoutValue());
        RenderQuad();
    }
}
}
