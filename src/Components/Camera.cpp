#include "Components/Camera.h"

#include "System/Graphics/Graphics.h"

namespace OrvaneEngine
{
Camera::Camera()
    : m_aspectRatio((m_viewportSize.x - m_viewportPosition.x) / (m_viewportSize.y - m_viewportPosition.y))
{
    ResetCascades();
}

Camera::Camera(Vec3, Vec3, float fov, float nearDistance, float farDistance, const Vec2& viewportPosition,
               const Vec2& viewportSize, int renderOrder)
    : m_fov(fov), m_near(nearDistance), m_far(farDistance), m_viewportPosition(viewportPosition),
      m_viewportSize(viewportSize),
      m_aspectRatio((viewportSize.x - viewportPosition.x) / (viewportSize.y - viewportPosition.y)),
      m_renderOrder(renderOrder)
{
    ResetCascades();
}

void Camera::Initialize()
{
    RecordComponent::Initialize();
    m_cameraMask = 1;
    m_renderOrder = 0;
    ResetCascades();
    m_blurAmount = 10;
}

void Camera::SetupFrameBuffers()
{
    ++m_frameBufferSetups;
    m_bufferSize = m_viewportSize;
    ClearFrameBuffers();
}

void Camera::ResizeFrameBuffers(Graphics& graphics)
{
    const Vec2 resolution = graphics.GetResolution();
    if (resolution.x == 0 && resolution.y == 0)
        return;
    ResizeFrameBuffers(resolution);
}

void Camera::ResizeFrameBuffers(const Vec2& size)
{
    m_aspectRatio = size.x / size.y;
    m_bufferSize = size;
    ClearFrameBuffers();
}

void Camera::GetViewport(int* out) const
{
    out[0] = static_cast<int>(m_viewportPosition.x);
    out[1] = static_cast<int>(m_viewportPosition.y);
    out[2] = static_cast<int>(m_viewportSize.x);
    out[3] = static_cast<int>(m_viewportSize.y);
}

void Camera::ResetCascades()
{
    m_cascadeSplits[0] = 0.1f;
    m_cascadeSplits[1] = 20;
    m_cascadeSplits[2] = 60;
    m_cascadeSplits[3] = 100;
}
}
