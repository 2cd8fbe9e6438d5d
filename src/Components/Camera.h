#pragma once

#include "Components/Component.h"
#include "System/General/DynamicAabbTree.h"
#include "System/Graphics/FrameBufferObject.h"
#include "System/Math/Frustum.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec3.h"

#include <atomic>
#include <utility>
#include <vector>

namespace OrvaneEngine
{
class Decal;
class GUIObject;
class Graphics;
class LineRenderer;
class MeshRenderer;
class ParticleEmitter;
class ShaderProgram;
class TrailRenderer;
class Transform;
template <typename T>
class Factory;

// Turns the scene into an image: viewing parameters, its frustum, the per-frame lists of
// visible mesh renderers and the eight frame buffers of its deferred pipeline. It looks
// along its owner's third rotation column with the second one up. Main thread, except the
// transform and sort tasks it posts.
class Camera : public Component
{
public:
    Camera();
    // The two vectors are not stored.
    Camera(Vec3, Vec3, float fov, float nearDistance, float farDistance, const Vec2& viewportPosition,
           const Vec2& viewportSize, int renderOrder);
    ~Camera() override;

    // Camera mask 1, render order 0, cascade splits and blur amount back to their defaults.
    void Initialize() override;
    // Deletes the buffers' GL objects; SetupFrameBuffers can make them again.
    void Destroy() override;
    json Serialize() const override;
    // The seven required keys throw the document's error; the optional groups fall back.
    // Then the buffers are made (they need the GL context of the main thread).
    void Deserialize(const json& record) override;
    // The loader thread has no GL context: only the keys are read, and the attach step
    // posted to the main thread makes the buffers.
    void DeserializeAsync(const json& record, GFactory* objects) override;

    // Every buffer at the viewport size taken as pixels; existing ones are left alone.
    void SetupFrameBuffers();
    void ClearFrameBuffers();
    // The aspect ratio follows the size.
    void ResizeFrameBuffers(const Vec2& size);
    // With the renderer's resolution; nothing while that is (0, 0).
    void ResizeFrameBuffers(Graphics& graphics);
    // The size the buffers have, or would have where there is no rendering context.
    Vec2 GetMainBufferSize() const { return m_bufferSize; }
    // Set-ups so far, on any thread: each one makes the buffers that are missing.
    unsigned GetFrameBufferSetupCount() const { return m_frameBufferSetups; }
    float GetAspectRatio() const { return m_aspectRatio; }

    float GetFOV() const { return m_fov; }
    void SetFOV(float fov) { m_fov = fov; }
    float GetNearDistance() const { return m_near; }
    void SetNearDistance(float d) { m_near = d; }
    float GetFarDistance() const { return m_far; }
    void SetFarDistance(float d) { m_far = d; }
    // Ignored unless both size components are above 0.
    void SetViewport(const Vec2& position, const Vec2& size);
    // Position x, y, size x, y, each truncated.
    void GetViewport(int* out) const;
    // Stores, then re-sorts the renderer's camera list.
    void SetRenderOrder(int order);
    int GetRenderOrder() const { return m_renderOrder; }
    // Only this camera's state is read: alive, enabled, owner enabled, lower order.
    bool operator<(const Camera& other) const;
    // Bits are only ever added.
    void ToggleCameraMask(unsigned bits) { m_cameraMask |= bits; }
    unsigned GetCameraMask() const { return m_cameraMask; }
    void AddCameraMask() {}
    void RefreshViewport() {}
    void SetBlur(bool on) { m_blur = on; }
    bool GetBlur() const { return m_blur; }
    void SetBlurEnabled(bool on) { m_blur = on; }
    bool GetBlurEnabled() const { return m_blur; }
    void SetBloomEnabled(bool on) { m_bloom = on; }
    bool GetBloomEnabled() const { return m_bloom; }
    void SetBlurAmount(int amount) { m_blurAmount = amount; }
    int GetBlurAmount() const { return m_blurAmount; }
    void SetifFrustumCull(bool on) { m_frustumCulling = on; }
    bool GetIfFrustumCull() const { return m_frustumCulling; }
    void AssignRenderContext(unsigned index) { m_renderContext = index; }
    unsigned GetRenderContext() const { return m_renderContext; }
    float GetYaw() const { return m_yaw; }
    float GetPitch() const { return m_pitch; }

    // Main buffer image `index`, 0 beyond its two; image 0 is the finished picture.
    unsigned GetColourBuffer(unsigned index) const { return m_mainBuffer.GetColourBuffer(index); }
    // Cascade 0 to 2; a larger index is a broken invariant.
    Mat4x4 GetLightspaceMatrix(unsigned cascade) const;
    const Frustum& GetFrustum() const { return m_frustum; }
    Vec3 GetPosition() const;
    void ShadowRender() {}

    // Both in OpenGL element order.
    Mat4x4 GetViewMatrix() const;
    Mat4x4 GetProjectionMatrix() const;
    // Row by row: a box centred on the origin, depth -1 to 1.
    Mat4x4 GetOrthogonalProjectionMatrix(const Vec2& size) const;
    void UpdateFrustum();
    Vec3 ScreenToWorldPos(const Vec2& screen, float depth, const Vec2& cornerA, const Vec2& cornerB) const;
    Vec2 WorldPosToScreen(const Vec3& world, const Vec2& cornerA, const Vec2& cornerB) const;

    void MoveForward(float d);
    void MoveBackward(float d) { MoveForward(-d); }
    void MoveUp(float d);
    void MoveDown(float d) { MoveUp(-d); }
    void MoveRight(float d);
    void MoveLeft(float d) { MoveRight(-d); }
    void LookUp(float a);
    void LookDown(float a);
    void LookLeft(float a) { m_yaw -= a; }
    void LookRight(float a) { m_yaw += a; }

    // Culling, the transform and sort tasks and the three shadow cascades.
    void PreRender(Factory<MeshRenderer>& meshes, DynamicAabbTree& first, DynamicAabbTree& second,
                   const Vec2& size);
    void ApplyShadows(Factory<MeshRenderer>& meshes);
    // The deferred passes; the picture is left in main buffer image 0.
    void Render(Factory<MeshRenderer>& meshes, Factory<ParticleEmitter>& emitters, Factory<TrailRenderer>& trails,
                Factory<LineRenderer>& lines, std::vector<GUIObject*>& guiObjects, Factory<Decal>& decals,
                const Vec2& size);

    // What the passes work from, for tests and the editor.
    const std::vector<std::pair<float, unsigned>>& GetVisibleList() const { return m_visible; }
    const std::vector<MeshRenderer*>& GetOpaqueList() const { return m_opaque; }
    const std::vector<MeshRenderer*>& GetTransparentList() const { return m_transparent; }
    // Set by the sort tasks; the lists are whole once they are.
    bool GetIfListsSorted() const { return m_opaqueSorted.load() && m_transparentSorted.load(); }
    const Vec3* GetFrustumCorners() const { return m_frustum.corners; }
    const FrameBufferObject& GetShadowMap(unsigned i) const { return m_shadowMaps[i]; }
    const FrameBufferObject& GetGBuffer() const { return m_gBuffer; }
    const FrameBufferObject& GetMainBuffer() const { return m_mainBuffer; }
    // Blur passes the blur pass runs for an amount: odd amounts lowered by one.
    static int BlurPasses(int amount) { return amount > 1 ? amount - amount % 2 : 0; }
    // Whether the last frame drew anything (a zero render size draws nothing).
    bool GetIfDrewLastFrame() const { return m_drew; }

private:
    // The owner's transform; every game object has one.
    const Transform& OwnerTransform() const;
    Transform& OwnerTransform();
    // Aspect ratio and GL viewport for the render size; false for a size with a zero
    // component, with which nothing is drawn.
    bool ApplyViewport(const Vec2& size);
    // Reads every key; false when the document could not be read whole.
    void ReadKeys(const json& record);
    void ResetCascades();
    void Move(const Vec3& delta);
    void SortOpaque();
    void SortTransparent();
    // The Gaussian ping-pong: `passes` passes from `firstSource`, blurAmount(k); the last
    // pass writes `lastTarget` when it is not null.
    template <typename Amount>
    void PingPong(int passes, unsigned firstSource, Amount amount, bool clear, const FrameBufferObject* lastTarget);

    void DeferredRenderingGeometryPass(Factory<MeshRenderer>& meshes);
    void OutlinePass(Vec2 size);
    void DeferredRenderingLightingPass();
    void ApplyEmissive();
    void ApplyFog();
    void RenderVFX(Factory<ParticleEmitter>& emitters, Factory<TrailRenderer>& trails, Factory<LineRenderer>& lines);
    void ApplyBlur();
    void ApplyBloom();
    void DecalPass(Factory<Decal>& decals, const Vec2& size);
    // The main buffer's image 0 copied to the scratch target, which the passes that read
    // the image they write sample instead.
    unsigned SnapshotScene();
    void Section(const char* name);
    void EndSections();

    float m_fov = 45;
    float m_near = 0.1f;
    float m_far = 1000;
    Vec2 m_viewportPosition{0, 0};
    Vec2 m_viewportSize{1, 1};
    float m_aspectRatio;
    int m_renderOrder = 0;
    unsigned m_cameraMask = 1;
    bool m_bloom = false;
    bool m_blur = false;
    bool m_frustumCulling = true;
    int m_blurAmount = 10;
    float m_yaw = 0;
    float m_pitch = 0;
    unsigned m_renderContext = 0;
    float m_bloomExposure = 1.0f;
    int m_bloomSwitch = 1;
    std::atomic<unsigned> m_transformTasks{0};
    Frustum m_frustum;
    std::vector<std::pair<float, unsigned>> m_visible;
    std::vector<MeshRenderer*> m_opaque;
    std::vector<MeshRenderer*> m_transparent;
    std::atomic<bool> m_opaqueSorted{false};
    std::atomic<bool> m_transparentSorted{false};
    FrameBufferObject m_gBuffer;
    FrameBufferObject m_mainBuffer;
    FrameBufferObject m_pingPong[2];
    FrameBufferObject m_shadowMaps[3];
    FrameBufferObject m_outlineBuffer;
    // Beside the eight: the copy of the scene that read-while-write passes sample.
    FrameBufferObject m_scratch;
    Mat4x4 m_lightSpace[3];
    float m_cascadeSplits[4];

    // This frame's matrices and what the sort task compares against.
    Mat4x4 m_view;
    Mat4x4 m_projection;
    Vec3 m_sortEye;
    bool m_drew = false;
    bool m_setUp = false;
    unsigned m_frameBufferSetups = 0;
    Vec2 m_bufferSize{800, 600};
    const char* m_openSection = nullptr;
};
}
