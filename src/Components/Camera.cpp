/*
 * Derives view, projection, frustum and screen conversions from the owner's Transform and the
 * stored lens settings, and owns the frame buffers the camera renders into. The camera keeps no
 * position of its own, so moving it edits the Transform. The buffer methods record their state on
 * any thread but touch GL only on the rendering thread. Settings are read before buffers are made,
 * because the viewport size gives the buffers their size.
 */
#include "Components/Camera.h"

#include "Components/Transform.h"
#include "Core/Assert.h"
#include "Core/GuardedGroup.h"
#include "Core/JsonRead.h"
#include "System/GameObjects/GameObject.h"
#include "System/Graphics/Graphics.h"
#include "System/Math/OEMath.h"

#include <GL/glew.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace OrvaneEngine
{
namespace
{
// The picture's half height at distance 1: a field of view of 90 degrees gives 1.
float HalfTan(float fovDegrees)
{
    return std::tan(fovDegrees * 0.5f * OEMath::kPi / 180);
}
}

// The ratio is computed from the default viewport members, so those must be declared before
// m_aspectRatio in the class.
Camera::Camera()
    : m_aspectRatio((m_viewportSize.x - m_viewportPosition.x) / (m_viewportSize.y - m_viewportPosition.y))
{
    ResetCascades();
}

// The first two vectors are ignored, since position and direction come from the owner's Transform.
// The ratio uses the parameters, not the members, so it does not depend on the order of
// declaration.
Camera::Camera(Vec3, Vec3, float fov, float nearDistance, float farDistance, const Vec2& viewportPosition,
               const Vec2& viewportSize, int renderOrder)
    : m_fov(fov), m_near(nearDistance), m_far(farDistance), m_viewportPosition(viewportPosition),
      m_viewportSize(viewportSize),
      m_aspectRatio((viewportSize.x - viewportPosition.x) / (viewportSize.y - viewportPosition.y)),
      m_renderOrder(renderOrder)
{
    ResetCascades();
}

// The buffers release their GL objects themselves.
Camera::~Camera() = default;

void Camera::Initialize()
{
    m_cameraMask = 1;
    m_renderOrder = 0;
    ResetCascades();
    m_blurAmount = 10;
}

void Camera::Destroy()
{
    // Lets a later Deserialize make the buffers again.
    m_setUp = false;
    m_gBuffer.Release();
    m_mainBuffer.Release();
    for (FrameBufferObject& buffer : m_pingPong)
        buffer.Release();
    for (FrameBufferObject& buffer : m_shadowMaps)
        buffer.Release();
    m_outlineBuffer.Release();
    m_scratch.Release();
}

// Four distances bound three ranges: 0.1 to 20, 20 to 60 and 60 to 100. They are fixed and do not
// follow m_near and m_far.
void Camera::ResetCascades()
{
    m_cascadeSplits[0] = 0.1f;
    m_cascadeSplits[1] = 20;
    m_cascadeSplits[2] = 60;
    m_cascadeSplits[3] = 100;
}

// ---------------------------------------------------------------------------------------
// Buffers

void Camera::SetupFrameBuffers()
{
    // The count, flag and size are set before the thread check, so they record the request even
    // where no GL object can be made.
    ++m_frameBufferSetups;
    m_setUp = true;
    m_bufferSize = m_viewportSize;
    // Without the rendering context (a factory without renderer, the loader thread)
    // there is nothing to make them in; the main thread's attach step makes them.
    if (!Graphics::OnGLThread())
        return;
    const Vec2 size = m_viewportSize;
    m_gBuffer.CreateGBuffer(size);
    m_pingPong[0].CreateFrameBuffer(size, 1);
    m_pingPong[1].CreateFrameBuffer(size, 1);
    for (FrameBufferObject& map : m_shadowMaps)
        map.CreateDepthBuffer(size, 1);
    m_mainBuffer.CreateMainBuffer(size);
    m_outlineBuffer.CreateFrameBuffer(size, 1);
    m_scratch.CreateFrameBuffer(size, 1);
    // New GL storage has undefined contents until it is cleared.
    ClearFrameBuffers();
}

void Camera::ClearFrameBuffers()
{
    // GL calls need the context that is current on the rendering thread.
    if (!Graphics::OnGLThread())
        return;
    const Vec4 clear(0, 0, 0, 0);
    // Never created: the name 0 would clear the window instead.
    auto clearOne = [&clear](FrameBufferObject& buffer) {
        if (buffer.GetFramebuffer() != 0)
            buffer.ClearBuffer(clear);
    };
    clearOne(m_gBuffer);
    clearOne(m_outlineBuffer);
    clearOne(m_mainBuffer);
    clearOne(m_pingPong[0]);
    clearOne(m_pingPong[1]);
    for (FrameBufferObject& map : m_shadowMaps)
        clearOne(map);
}

// The ratio and size are updated even off the rendering thread. The height must not be 0, and the
// viewport keeps its own values.
void Camera::ResizeFrameBuffers(const Vec2& size)
{
    m_aspectRatio = size.x / size.y;
    m_bufferSize = size;
    if (!Graphics::OnGLThread())
        return;
    m_gBuffer.ResizeGBuffer(size);
    m_outlineBuffer.ResizeFrameBuffer(size);
    m_mainBuffer.ResizeMainBuffer(size);
    m_pingPong[0].ResizeFrameBuffer(size);
    m_pingPong[1].ResizeFrameBuffer(size);
    for (FrameBufferObject& map : m_shadowMaps)
        map.ResizeDepthBuffer(size);
    m_scratch.ResizeFrameBuffer(size);
    ClearFrameBuffers();
}

void Camera::ResizeFrameBuffers(Graphics& graphics)
{
    const Vec2 resolution = graphics.GetResolution();
    // A resolution of (0, 0) is skipped, as 0 / 0 would turn the aspect ratio into NaN and spoil
    // every projection after it.
    if (resolution.x == 0 && resolution.y == 0)
        return;
    ResizeFrameBuffers(resolution);
}

// ---------------------------------------------------------------------------------------
// Parameters

void Camera::SetViewport(const Vec2& position, const Vec2& size)
{
    // Written as a negated test so that NaN is refused along with zero and negative sizes. The
    // buffers and the aspect ratio are not touched here.
    if (!(size.x > 0 && size.y > 0))
        return;
    m_viewportPosition = position;
    m_viewportSize = size;
}

// Needs room for four ints, filled as x, y, width, height; fractions are cut off, so 799.9 gives
// 799.
void Camera::GetViewport(int* out) const
{
    out[0] = static_cast<int>(m_viewportPosition.x);
    out[1] = static_cast<int>(m_viewportPosition.y);
    out[2] = static_cast<int>(m_viewportSize.x);
    out[3] = static_cast<int>(m_viewportSize.y);
}

void Camera::SetRenderOrder(int order)
{
    m_renderOrder = order;
    // The renderer's camera list depends on this value, so it is sorted again at once; without a
    // renderer the order is just stored.
    if (Graphics* graphics = Graphics::GetRenderer())
        graphics->SortCameras();
}

bool Camera::operator<(const Camera& other) const
{
    return GetIfEnabled() && m_renderOrder < other.m_renderOrder;
}

Mat4x4 Camera::GetLightspaceMatrix(unsigned cascade) const
{
    // Only three are kept: past them lies the split table and whatever follows.
    if (cascade >= 3)
        AssertFailed(("cascade < 3 (cascade " + std::to_string(cascade) + ")").c_str(), __FILE__, __LINE__);
    return m_lightSpace[cascade];
}

// Needs an owner that has a Transform: neither is checked, and the view, frustum, conversion and
// movement methods all come through here.
const Transform& Camera::OwnerTransform() const
{
    return *GetOwner()->GetComponent<Transform>();
}

Transform& Camera::OwnerTransform()
{
    return *GetOwner()->GetComponent<Transform>();
}

Vec3 Camera::GetPosition() const
{
    return OwnerTransform().GetWorldPosition();
}

// ---------------------------------------------------------------------------------------
// Mathematics

Mat4x4 Camera::GetViewMatrix() const
{
    const Transform& t = OwnerTransform();
    const Mat3x3 r = t.GetRotationMatrix3();
    const Vec3 eye = t.GetWorldPosition();
    // The camera looks along the rotation's third column with the second as up, so the target is
    // one step ahead of the eye.
    return OEMath::GetLookAtMat(eye, eye + r.GetCol3(2), r.GetCol3(1));
}

Mat4x4 Camera::GetProjectionMatrix() const
{
    return OEMath::GetPerspectiveProjMat(m_fov, m_aspectRatio, m_near, m_far);
}

// Centred on the origin, with no near or far distance. For a size of (200, 100), x = 100 and y =
// 50 both map to 1. Neither component may be 0, and elements not set here keep the matrix's
// default.
Mat4x4 Camera::GetOrthogonalProjectionMatrix(const Vec2& size) const
{
    Mat4x4 r;
    r.m[0] = 2 / size.x;
    r.m[5] = 2 / size.y;
    r.m[10] = -1;
    return r;
}

// Builds four corners at the near distance (0 to 3) and four at the far one (4 to 7), each set
// going round its rectangle. With a field of view of 90 degrees and an aspect of 2, a distance of
// 1 gives a half height of 1 and a half width of 2.
void Camera::UpdateFrustum()
{
    const Transform& t = OwnerTransform();
    const Mat3x3 r = t.GetRotationMatrix3();
    const Vec3 c0 = r.GetCol3(0), c1 = r.GetCol3(1), c2 = r.GetCol3(2);
    const Vec3 eye = t.GetWorldPosition();
    const float tn = HalfTan(m_fov);
    const float a = m_aspectRatio;
    Vec3 corners[8];
    const float distances[2] = {m_near, m_far};
    for (int i = 0; i < 2; ++i)
    {
        const float d = distances[i];
        const Vec3 centre = eye + c2 * d;
        const Vec3 up = c1 * (d * tn);
        const Vec3 side = c0 * (a * d * tn);
        corners[4 * i + 0] = centre + up + side;
        corners[4 * i + 1] = centre + up - side;
        corners[4 * i + 2] = centre - up - side;
        corners[4 * i + 3] = centre - up + side;
    }
    std::copy(corners, corners + 8, m_frustum.corners);
    m_frustum = corners;
}

// The depth is measured along the viewing direction, not along the ray to the point. The two
// corners may come in either order; equal x values mean that no rectangle was given, and the
// renderer's context is used, or the unit square when there is no renderer.
Vec3 Camera::ScreenToWorldPos(const Vec2& screen, float depth, const Vec2& cornerA, const Vec2& cornerB) const
{
    float left, right, bottom, top;
    if (cornerA.x != cornerB.x)
    {
        left = std::min(cornerA.x, cornerB.x);
        right = std::max(cornerA.x, cornerB.x);
        bottom = std::min(cornerA.y, cornerB.y);
        top = std::max(cornerA.y, cornerB.y);
    }
    else
    {
        const Graphics* graphics = Graphics::GetRenderer();
        const std::array<Vec2, 2> context =
            graphics ? graphics->GetRenderContext() : std::array<Vec2, 2>{Vec2(0, 0), Vec2(1, 1)};
        left = context[0].x;
        bottom = context[0].y;
        right = context[1].x;
        top = context[1].y;
    }
    // Maps the rectangle to -1 to 1 on each axis: in a width of 800 starting at 0, x = 600 gives
    // 0.5. The rectangle must have a height, or this divides by 0.
    const float nx = (screen.x - left) / (right - left) * 2 - 1;
    const float ny = (screen.y - bottom) / (top - bottom) * 2 - 1;
    const float tn = HalfTan(m_fov);
    const Transform& t = OwnerTransform();
    const Mat3x3 r = t.GetRotationMatrix3();
    // Column 0 points to the left of the picture, hence the minus. The width comes from the
    // rectangle's own ratio: at 800 by 600, 90 degrees and depth 10, the right edge lies 13.33
    // from the centre.
    return t.GetWorldPosition() + r.GetCol3(2) * depth -
           r.GetCol3(0) * (nx * tn * depth * (right - left) / (top - bottom)) + r.GetCol3(1) * (ny * tn * depth);
}

Vec2 Camera::WorldPosToScreen(const Vec3& world, const Vec2& cornerA, const Vec2& cornerB) const
{
    // The view is in GL element order: element (row r, column c) at 4c + r.
    const Mat4x4 v = GetViewMatrix();
    auto row = [&v, &world](int r) { return v.m[r] * world.x + v.m[4 + r] * world.y + v.m[8 + r] * world.z + v.m[12 + r]; };
    const float vx = row(0), vy = row(1), vz = row(2);
    const float tn = HalfTan(m_fov);
    // The view looks down negative z, so -vz is the distance ahead and the result has meaning only
    // where vz is below 0. With 90 degrees and an aspect of 1, vx = 5 and vz = -10 give 0.5, which
    // is 600 between corners at 0 and 800.
    const float px = vx / (m_aspectRatio * tn) / -vz;
    const float py = vy / tn / -vz;
    return Vec2(cornerA.x + (cornerB.x - cornerA.x) * (px * 0.5f + 0.5f),
                cornerA.y + (cornerB.y - cornerA.y) * (py * 0.5f + 0.5f));
}

// ---------------------------------------------------------------------------------------
// Movement

void Camera::Move(const Vec3& delta)
{
    Transform& t = OwnerTransform();
    // SetLocalPosition keeps the world position with it when there is no parent.
    t.SetLocalPosition(t.GetLocalPosition() + delta);
    GetOwner()->SetTransformEdit(true);
}

void Camera::MoveForward(float d)
{
    Move(-(OwnerTransform().GetRotationMatrix3().GetCol3(2) * d));
}

void Camera::MoveUp(float d)
{
    Move(OwnerTransform().GetRotationMatrix3().GetCol3(1) * d);
}

void Camera::MoveRight(float d)
{
    // Negative because column 0 points left, as in ScreenToWorldPos.
    Move(-(OwnerTransform().GetRotationMatrix3().GetCol3(0) * d));
}

void Camera::LookUp(float a)
{
    // Held within 90 degrees either way: 80 plus 20 gives 90.
    m_pitch = std::clamp(m_pitch + a, -90.0f, 90.0f);
}

void Camera::LookDown(float a)
{
    m_pitch = std::clamp(m_pitch - a, -90.0f, 90.0f);
}

// ---------------------------------------------------------------------------------------
// Persistence

json Camera::Serialize() const
{
    json j = json::object();
    j["CamFOV"] = m_fov;
    j["CamNear"] = m_near;
    j["CamFar"] = m_far;
    j["CamVPPos"] = m_viewportPosition;
    j["CamVPSize"] = m_viewportSize;
    j["CamRenderOrder"] = m_renderOrder;
    j["CamMask"] = m_cameraMask;
    j["Bloom"] = m_bloom;
    j["Blur"] = m_blur;
    j["Cull"] = m_frustumCulling;
    j["mBlurAmount"] = m_blurAmount;
    return j;
}

// The first seven keys are required and are assigned as they are read, so a failure keeps those
// already taken. The last four have fallbacks, so a record without them still loads.
void Camera::ReadKeys(const json& record)
{
    m_fov = ReadFloat(record, "CamFOV");
    m_near = ReadFloat(record, "CamNear");
    m_far = ReadFloat(record, "CamFar");
    m_viewportPosition = ReadValue<Vec2>(record, "CamVPPos");
    m_viewportSize = ReadValue<Vec2>(record, "CamVPSize");
    m_renderOrder = ReadValue<int>(record, "CamRenderOrder");
    m_cameraMask = ReadValue<unsigned>(record, "CamMask");
    ReadGuardedGroup(
        [&] {
            // Both are read before either is stored, so the pair is taken together or falls back
            // to false together: a record with Bloom but no Blur turns both off.
            const bool bloom = ReadValue<bool>(record, "Bloom");
            const bool blur = ReadValue<bool>(record, "Blur");
            m_bloom = bloom;
            m_blur = blur;
        },
        [&] { m_bloom = m_blur = false; });
    ReadGuardedGroup([&] { m_frustumCulling = ReadValue<bool>(record, "Cull"); }, [&] { m_frustumCulling = true; });
    ReadGuardedGroup([&] { m_blurAmount = ReadValue<int>(record, "mBlurAmount"); }, [&] { m_blurAmount = 10; });
}

void Camera::Deserialize(const json& record)
{
    // Must come first: SetupFrameBuffers sizes the buffers from the viewport read here.
    ReadKeys(record);
    // The attach step has made them already when the camera joined its owner; existing
    // buffers would be left as they are anyway.
    if (!m_setUp)
        SetupFrameBuffers();
}

// Reads settings only, since the loader thread has no GL context to make buffers in.
void Camera::DeserializeAsync(const json& record, GFactory*)
{
    ReadKeys(record);
}
}
