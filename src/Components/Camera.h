#pragma once

#include "Components/RecordComponent.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec3.h"

#include <atomic>

namespace OrvaneEngine
{
class Graphics;

// Turns the scene into an image. Its viewing parameters are here; its frustum, draw
// lists, frame buffers and persistence come with the renderer, and meanwhile it keeps
// the record it was read from.
class Camera : public RecordComponent
{
public:
    Camera();
    // The two vectors are not stored.
    Camera(Vec3, Vec3, float fov, float nearDistance, float farDistance, const Vec2& viewportPosition,
           const Vec2& viewportSize, int renderOrder);

    // Camera mask 1, render order 0, cascade splits and blur amount back to their defaults.
    void Initialize() override;

    // The attach step, on the main thread (the buffers live in the rendering context).
    // The eight frame buffers come with the camera's passes; meanwhile the set-ups are
    // counted, as each one would make a new set, and the size they would have is kept:
    // the viewport size at set-up, the size of the last resize afterwards.
    void SetupFrameBuffers();
    // With the renderer's resolution; nothing while that is (0, 0).
    void ResizeFrameBuffers(Graphics& graphics);
    // The aspect ratio follows the size.
    void ResizeFrameBuffers(const Vec2& size);
    void ClearFrameBuffers() {}
    unsigned GetFrameBufferSetupCount() const { return m_frameBufferSetups; }
    Vec2 GetMainBufferSize() const { return m_bufferSize; }
    float GetAspectRatio() const { return m_aspectRatio; }

    float GetFOV() const { return m_fov; }
    float GetNearDistance() const { return m_near; }
    float GetFarDistance() const { return m_far; }
    // Position x, y, size x, y, each truncated.
    void GetViewport(int* out) const;
    int GetRenderOrder() const { return m_renderOrder; }
    unsigned GetCameraMask() const { return m_cameraMask; }
    bool GetBloomEnabled() const { return m_bloom; }
    bool GetBlur() const { return m_blur; }
    bool GetIfFrustumCull() const { return m_frustumCulling; }
    int GetBlurAmount() const { return m_blurAmount; }
    unsigned GetRenderContext() const { return m_renderContext; }
    Mat4x4 GetLightspaceMatrix(unsigned cascade) const { return m_lightSpace[cascade]; }

private:
    void ResetCascades();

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
    std::atomic<bool> m_opaqueSorted{false};
    std::atomic<bool> m_transparentSorted{false};
    Mat4x4 m_lightSpace[3];
    float m_cascadeSplits[4];
    unsigned m_frameBufferSetups = 0;
    Vec2 m_bufferSize{800, 600};
};
}
