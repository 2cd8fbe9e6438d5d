// The camera's deferred pipeline: geometry, outline, lighting, sky, emissive glow, fog,
// transparent meshes and effects, blur or bloom, decals. The picture ends in main buffer
// image 0.
#include "Components/Camera.h"

#include "Components/Decal.h"
#include "Components/LineRenderer.h"
#include "Components/Mesh.h"
#include "Components/MeshRenderer.h"
#include "Components/Transform.h"
#include "Components/TrailRenderer.h"
#include "Core/BuildKind.h"
#include "System/GameObjects/Factory.h"
#include "System/GameObjects/GameObject.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ParticleSystem.h"
#include "System/Graphics/ResourceManager.h"

#include <GL/glew.h>

#include <thread>

namespace OrvaneEngine
{
namespace
{
// Leaves the given unit active, which is why the passes that bind higher units end by selecting
// unit 0 again.
void BindTexture(unsigned unit, unsigned texture)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// The main buffer's draws that write only the colour leave image 1, the positions fog
// reads, untouched.
void ColourOnly()
{
    // The draw buffer choice belongs to the framebuffer bound at the time, so the main buffer must
    // be bound here. It lasts until ColourAndPositions undoes it.
    static const GLenum colour = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &colour);
}

void ColourAndPositions()
{
    static const GLenum both[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    glDrawBuffers(2, both);
}

// The renderers of a draw list with a mesh and a material, each vertex array bound once per
// run of renderers sharing it.
template <typename Draw>
void DrawList(const std::vector<MeshRenderer*>& list, Draw draw)
{
    // Starting from 0 matches the unbound state that the end of the function leaves. Four
    // renderers with meshes A A B B cost two binds, while A B A B, possible in the transparent
    // list, costs four.
    unsigned bound = 0;
    for (MeshRenderer* renderer : list)
    {
        if (!renderer->GetMesh() || !renderer->GetMaterial())
            continue;
        const unsigned vao = renderer->GetMesh()->GetVAO();
        if (vao != bound)
        {
            glBindVertexArray(vao);
            bound = vao;
        }
        draw(*renderer);
    }
    glBindVertexArray(0);
}

// Gives up its time slice until a sort task stores the flag. Both flags start out false, so
// PreRender must have run before the first wait or it would not end.
void WaitFor(const std::atomic<bool>& flag)
{
    while (!flag.load())
        std::this_thread::yield();
}
}

// Begins the new section before it ends the open one. The name is kept as a pointer until the next
// call, so it has to outlive the section, as the string literals in Render do.
void Camera::Section(const char* name)
{
    Graphics* graphics = Graphics::GetRenderer();
    graphics->BeginProfile(name);
    if (m_openSection)
        graphics->EndProfile(m_openSection);
    m_openSection = name;
}

// Closes the last section, which has no successor to do it. Clearing the pointer stops the next
// frame's first Section from ending it a second time.
void Camera::EndSections()
{
    if (m_openSection)
        Graphics::GetRenderer()->EndProfile(m_openSection);
    m_openSection = nullptr;
}

void Camera::Render(Factory<MeshRenderer>& meshes, Factory<ParticleEmitter>& emitters, Factory<TrailRenderer>& trails,
                    Factory<LineRenderer>& lines, std::vector<GUIObject*>&, Factory<Decal>& decals, const Vec2& size)
{
    // The sort tasks of PreRender end within the frame, drawn or not.
    if (!ApplyViewport(size))
    {
        m_drew = false;
        WaitFor(m_opaqueSorted);
        WaitFor(m_transparentSorted);
        return;
    }
    // Taken once so that the passes, the sky and the effects share the same matrices. The passes
    // below read these members and must not run before they are set.
    m_view = GetViewMatrix();
    m_projection = GetProjectionMatrix();
    Graphics& graphics = *Graphics::GetRenderer();

    // The order matters: the outline and lighting passes read the G-buffer, the glow and fog
    // rework the lit picture, and transparent meshes come after the fog so that it is not laid
    // over them.
    Section("GeometryPass");
    DeferredRenderingGeometryPass(meshes);
    Section("OutlinePass");
    OutlinePass(size);
    Section("LightingPass");
    DeferredRenderingLightingPass();
    Section("SkyboxPass");
    graphics.RenderSkybox(*this, m_view, m_projection);
    Section("EmissivePass");
    ApplyEmissive();
    Section("FogPass");
    ApplyFog();
    Section("VFXPass");
    RenderVFX(emitters, trails, lines);

    m_mainBuffer.BindFrameBuffer();
    // Blur wins when both effects are on. Neither opens a section, so their time is counted under
    // VFXPass.
    if (m_blur)
        ApplyBlur();
    else if (m_bloom && graphics.GetIfBloomEnabled())
        ApplyBloom();
    Section("DecalPass");
    DecalPass(decals, size);
    EndSections();
    glActiveTexture(GL_TEXTURE0);
}

// Draws a full-screen quad from one buffer into the other, swapping them after each pass. The
// first pass writes buffer 1, so four passes write 1, 0, 1, 0. Callers that read m_pingPong[0]
// afterwards must therefore ask for an even number.
template <typename Amount>
void Camera::PingPong(int passes, unsigned firstSource, Amount amount, bool clear, const FrameBufferObject* lastTarget)
{
    Graphics& graphics = *Graphics::GetRenderer();
    if (clear)
        for (FrameBufferObject& buffer : m_pingPong)
            buffer.ClearBuffer(Vec4(0, 0, 0, 0));
    ShaderProgram& blur = graphics.GetBlurShader();
    blur.EnableShader();
    blur.SetInt("image", 0);
    int h = 1;
    for (int k = 0; k < passes; ++k)
    {
        // The last pass can go elsewhere: with four passes and a lastTarget, pass 3 reads buffer 1
        // and writes that target instead of buffer 0. With no passes the target is left as it was.
        const FrameBufferObject& target = k == passes - 1 && lastTarget ? *lastTarget : m_pingPong[h];
        target.BindFrameBuffer();
        if (&target == &m_mainBuffer)
            ColourOnly();
        blur.SetInt("horizontal", h);
        blur.SetFloat("blurAmount", amount(k));
        // From the second pass on, the source is the buffer just written. A blur that ends in the
        // main buffer thus needs at least two passes, or it would sample the image it is writing;
        // BlurPasses gives 0 or an even number.
        BindTexture(0, k == 0 ? firstSource : m_pingPong[1 - h].GetColourBuffer(0));
        graphics.RenderQuad();
        if (&target == &m_mainBuffer)
            ColourAndPositions();
        h = 1 - h;
    }
}

// OpenGL leaves the result undefined when a draw samples the image it writes, so the scene is
// copied first and the copy's texture returned. The copy is valid until the next call, which
// overwrites it.
unsigned Camera::SnapshotScene()
{
    const int w = static_cast<int>(m_mainBuffer.GetSize().x), h = static_cast<int>(m_mainBuffer.GetSize().y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_mainBuffer.GetFramebuffer());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_scratch.GetFramebuffer());
    // Source and target rectangles are the same, so texels are copied one to one. This needs
    // m_scratch to be as large as the main buffer.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    Graphics::GetRenderer()->CountScreenPass();
    // The blit left the scratch buffer as the draw target; callers go straight on to draw into the
    // main buffer.
    m_mainBuffer.BindFrameBuffer();
    return m_scratch.GetColourBuffer(0);
}

void Camera::DeferredRenderingGeometryPass(Factory<MeshRenderer>&)
{
    Graphics& graphics = *Graphics::GetRenderer();
    glActiveTexture(GL_TEXTURE0);
    m_gBuffer.BindFrameBuffer();
    ShaderProgram& geometry = graphics.GetGeomPassShader();
    geometry.EnableShader();
    geometry.SetMat4("viewMatrix", m_view);
    // Both arrays in GL element order: P times V is V's array times P's.
    geometry.SetMat4("projection", m_view * m_projection);
    // The worker may still be reordering the list, so it is not read before this point.
    WaitFor(m_opaqueSorted);
    DrawList(m_opaque, [&geometry](MeshRenderer& renderer) { renderer.GeometryPassRender(geometry); });
}

void Camera::OutlinePass(Vec2 size)
{
    Graphics& graphics = *Graphics::GetRenderer();
    glDisable(GL_DEPTH_TEST);
    // The amounts for passes 0 to 3 are 2, 1.5, 1 and 0.5. Four passes end in m_pingPong[0], which
    // the outline shader reads below.
    PingPong(4, m_gBuffer.GetColourBuffer(6), [](int k) { return (4 - k) * 0.5f; }, true, nullptr);
    m_outlineBuffer.BindFrameBuffer();
    ShaderProgram& outline = graphics.GetOutlineShader();
    outline.EnableShader();
    BindTexture(0, m_pingPong[0].GetColourBuffer(0));
    outline.SetInt("texture", 0);
    outline.SetFloat("width", size.x);
    outline.SetFloat("height", size.y);
    graphics.RenderQuad();
    // The full-screen quads had to be drawn whatever the depth buffer held; the lighting pass and
    // the sky start with the test on again.
    glEnable(GL_DEPTH_TEST);
}

void Camera::DeferredRenderingLightingPass()
{
    Graphics& graphics = *Graphics::GetRenderer();
    m_mainBuffer.BindFrameBuffer();
    ShaderProgram& light = graphics.GetLightPassShader();
    light.EnableShader();
    light.SetMat4("view", m_view);
    light.SetVec3("viewPos", GetPosition());
    // Shader cascade i ends at split i + 1, the same entry that sized its box in ApplyShadows. The
    // two must stay in step, or a pixel would look up the wrong shadow map.
    light.SetFloat("gCascadeEndClipSpace[0]", m_cascadeSplits[1]);
    light.SetFloat("gCascadeEndClipSpace[1]", m_cascadeSplits[2]);
    light.SetFloat("gCascadeEndClipSpace[2]", m_cascadeSplits[3]);
    light.SetMat4("lightSpaceMatrix[0]", m_lightSpace[0]);
    light.SetMat4("lightSpaceMatrix[1]", m_lightSpace[1]);
    light.SetMat4("lightSpaceMatrix[2]", m_lightSpace[2]);
    light.SetFloat("gamma", m_bloom && graphics.GetIfBloomEnabled() ? 1.0f : 1.35f);

    struct Input
    {
        unsigned unit;
        unsigned texture;
        const char* name;
    };
    // Each row ties a texture to its unit and sampler name. The units 0 to 10 are used once each,
    // within the 16 that OpenGL guarantees a fragment shader. G-buffer image 6 is not here: the
    // outline pass has already turned it into silMask.
    const Input inputs[] = {
        {0, m_gBuffer.GetColourBuffer(0), "gPosition"},      {1, m_gBuffer.GetColourBuffer(1), "gNormal"},
        {2, m_gBuffer.GetColourBuffer(2), "gAlbedoSpec"},    {3, m_gBuffer.GetColourBuffer(5), "depthBuffer"},
        {4, m_shadowMaps[0].GetColourBuffer(0), "shadow_map[0]"}, {6, m_shadowMaps[1].GetColourBuffer(0), "shadow_map[1]"},
        {7, m_shadowMaps[2].GetColourBuffer(0), "shadow_map[2]"}, {5, m_gBuffer.GetColourBuffer(3), "gEmissive"},
        {8, m_gBuffer.GetColourBuffer(4), "fallOffMask"},    {9, m_outlineBuffer.GetColourBuffer(0), "silMask"},
        {10, m_gBuffer.GetColourBuffer(7), "falloffBuffer"},
    };
    for (const Input& input : inputs)
    {
        BindTexture(input.unit, input.texture);
        light.SetInt(input.name, static_cast<int>(input.unit));
    }
    graphics.InputLightData(light);
    graphics.RenderQuad();
    glActiveTexture(GL_TEXTURE0);
}

void Camera::ApplyEmissive()
{
    Graphics& graphics = *Graphics::GetRenderer();
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // Six passes with amounts falling from 15 to 2.5 in steps of 2.5. The count is even, so the
    // glow ends in m_pingPong[0], which is added to the scene below.
    PingPong(6, m_gBuffer.GetColourBuffer(3), [](int k) { return (6 - k) * 2.5f; }, true, nullptr);
    ShaderProgram& additive = graphics.GetAdditiveShader();
    additive.EnableShader();
    m_mainBuffer.BindFrameBuffer();
    // Has to come before the draw and after the lighting and sky, so that the copy holds the
    // picture the glow is added to.
    const unsigned scene = SnapshotScene();
    BindTexture(0, scene);
    additive.SetInt("scene0", 0);
    BindTexture(1, m_pingPong[0].GetColourBuffer(0));
    additive.SetInt("scene1", 1);
    BindTexture(2, m_mainBuffer.GetColourBuffer(1));
    additive.SetInt("pos", 2);
    // The positions it would copy are the ones in place.
    ColourOnly();
    graphics.RenderQuad();
    ColourAndPositions();
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void Camera::ApplyFog()
{
    Graphics& graphics = *Graphics::GetRenderer();
    // The fog shader reads the scene itself, so its result must replace the picture and not be
    // mixed with it.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    m_pingPong[0].ClearBuffer(Vec4(0, 0, 0, 0));
    m_mainBuffer.BindFrameBuffer();
    ShaderProgram& fog = graphics.GetFogShader();
    fog.EnableShader();
    fog.SetMat4("viewMatrix", m_view);
    const unsigned scene = SnapshotScene();
    BindTexture(0, scene);
    fog.SetInt("world", 0);
    // Image 1 can be sampled without a copy because ColourOnly keeps this draw from writing it.
    BindTexture(1, m_mainBuffer.GetColourBuffer(1));
    fog.SetInt("pos", 1);
    graphics.InputFogData(fog);
    ColourOnly();
    graphics.RenderQuad();
    ColourAndPositions();
    glActiveTexture(GL_TEXTURE0);
    // RenderVFX draws the transparent meshes before its own glEnable, so blending has to be on
    // when this pass ends.
    glEnable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void Camera::RenderVFX(Factory<ParticleEmitter>&, Factory<TrailRenderer>& trails, Factory<LineRenderer>& lines)
{
    Graphics& graphics = *Graphics::GetRenderer();
    m_mainBuffer.BindFrameBuffer();
    const Mat3x3 axes = OwnerTransform().GetRotationMatrix3();
    // With forward (0, 0, 1) and up (0, 1, 0), forward cross up is (-1, 0, 0): the camera's right
    // is the first column negated. The particle shader gets right and up as its camera axes.
    const Vec3 right = -axes.GetCol3(0), up = axes.GetCol3(1), eye = GetPosition();

    WaitFor(m_transparentSorted);
    // Transparent surfaces are still tested against the depth buffer but no longer write to it, so
    // one does not cut out another drawn after it. The far to near order from SortTransparent does
    // the layering.
    glDepthMask(GL_FALSE);
    ColourOnly();
    DrawList(m_transparent, [](MeshRenderer& renderer) { renderer.Render(); });
    ColourAndPositions();

    // Trails, lines and particles are to show whichever way their faces are turned.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (graphics.GetIfVFXEnabled())
    {
        // Enables a program before setting its matrices, since a uniform goes to the program in
        // use. The settings after each call rely on that program still being the current one.
        auto begin = [this](ShaderProgram& program) -> ShaderProgram& {
            program.EnableShader();
            program.SetMat4("view", m_view);
            program.SetMat4("proj", m_projection);
            return program;
        };
        ShaderProgram& trail = begin(graphics.GetTrailShader());
        for (TrailRenderer& renderer : trails)
            if (renderer.GetIfEnabled())
                renderer.Render(trail);
        ShaderProgram& line = begin(graphics.GetLineShader());
        line.SetVec3("view_vec", eye);
        for (LineRenderer& renderer : lines)
            if (renderer.GetIfEnabled())
                renderer.Render(line);
        ShaderProgram& particle = begin(graphics.GetParticleShader());
        particle.SetVec3("cam_right", right);
        particle.SetVec3("cam_up", up);
        graphics.InputFogData(particle);
        if (ParticleSystem* particles = GetOwner()->GetGameObjectFactory()->GetParticleSystem())
            particles->RenderParticleVFX(GetComponentID(), particle);
    }
    // Culling and depth writes return to what the next frame's geometry pass needs, and blending
    // goes off so that blur or bloom quads overwrite their targets.
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void Camera::ApplyBlur()
{
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // An amount of 10 gives ten passes from 5 down to 0.5, and 7 gives six passes from 3 down to
    // 0.5. An amount of 1 gives none, and the picture stays sharp.
    const int passes = BlurPasses(m_blurAmount);
    PingPong(passes, m_mainBuffer.GetColourBuffer(0), [passes](int k) { return (passes - k) * 0.5f; }, true,
             &m_mainBuffer);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void Camera::ApplyBloom()
{
    if (!m_bloom)
        return;
    // Outside a game build the camera with this name gets no bloom; in a game build the name is
    // not looked at.
    if (!IsGameBuild() && GetOwner()->GetName() == "_EDITORCAMERA")
        return;
    Graphics& graphics = *Graphics::GetRenderer();
    // Depth-tested passes against buffers they never clear would fail from the second
    // pass on: the whole pass draws as the blur pass does.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // The scene colour, the image a bloom spreads.
    PingPong(10, m_mainBuffer.GetColourBuffer(0), [](int) { return 1.0f; }, false, nullptr);
    m_mainBuffer.BindFrameBuffer();
    ShaderProgram& bloom = graphics.GetBloomShader();
    bloom.EnableShader();
    // The blur passes wrote to the ping-pong buffers alone, so this copy is still the sharp scene.
    // The shader combines it with the blurred one from m_pingPong[0], where ten passes end.
    const unsigned scene = SnapshotScene();
    BindTexture(0, scene);
    bloom.SetInt("scene", 0);
    BindTexture(1, m_pingPong[0].GetColourBuffer(0));
    bloom.SetInt("bloomBlur", 1);
    bloom.SetInt("bloom", m_bloomSwitch);
    bloom.SetFloat("exposure", m_bloomExposure);
    ColourOnly();
    graphics.RenderQuad();
    ColourAndPositions();
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

void Camera::DecalPass(Factory<Decal>& decals, const Vec2& size)
{
    Graphics& graphics = *Graphics::GetRenderer();
    // The shader is given the G-buffer's depth image and a mask instead, so the fixed depth test
    // must not reject the boxes first.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // With back faces culled, a box would vanish once the camera stood inside it.
    glDisable(GL_CULL_FACE);
    m_mainBuffer.BindFrameBuffer();
    ShaderProgram& decal = graphics.GetDecalShader();
    decal.EnableShader();
    decal.SetMat4("projection", m_projection);
    decal.SetMat4("view", m_view);
    BindTexture(0, m_gBuffer.GetColourBuffer(5));
    decal.SetInt("depthBuffer", 0);
    BindTexture(1, m_gBuffer.GetColourBuffer(4));
    decal.SetInt("maskBuffer", 1);
    decal.SetVec2("resolution", size);

    // Stays null without a resource manager or a "Box" mesh. Then no decal is drawn, but the state
    // below is still put back.
    const Mesh* box = nullptr;
    if (ResourceManager* resources = graphics.GetResourceManager())
    {
        // A look-up each frame, not a new holder: the count goes back down.
        if (Mesh* found = resources->GetResource<Mesh>("Box"))
        {
            found->DecrementReferenceCount();
            box = found;
        }
    }
    if (box)
    {
        ColourOnly();
        // The decals share this one box, so it is bound once for the loop and the texture in unit
        // 2 is what changes between them.
        glBindVertexArray(box->GetVAO());
        for (Decal& d : decals)
        {
            if (!d.GetIfEnabled())
                continue;
            BindTexture(2, d.GetTexID());
            decal.SetInt("tex", 2);
            d.Render(&graphics, decal);
        }
        glBindVertexArray(0);
        ColourAndPositions();
    }
    // Last pass of the frame: the next geometry pass sets neither blending, culling nor the depth
    // test itself and relies on the state left here.
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
}
}
