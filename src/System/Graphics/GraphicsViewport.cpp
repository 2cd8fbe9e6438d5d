/*
 * Keeps the renderer's draw areas in step with the window and the editor. A new resolution flows
 * from SetResolution into the render context, the framed viewport (a centred wide rectangle when
 * the shape differs) and then the off-screen targets and game cameras; an editor resize takes only
 * that last step. Scene buffers are GL objects kept in a list, and the index handed out is a
 * position in it. The GL calls need a current context on the calling thread.
 */
#include "System/Graphics/Graphics.h"

#include "Components/Camera.h"
#include "Core/Window.h"
#include "System/GameObjects/GameObjectFactory.h"

#include <GL/glew.h>

#include <cmath>
#include <iostream>

namespace OrvaneEngine
{
namespace
{
constexpr float kWideAspect = 1.7777778f;

// A negative x asks for the current GL viewport.
void PositionOrViewport(const Vec2& position, const Vec2& size, Vec2& outPosition, Vec2& outSize)
{
    // Only x is tested, so position (-1, 5) still selects the GL viewport, and the size passed in
    // is then ignored as well.
    if (position.x >= 0)
    {
        outPosition = position;
        outSize = size;
        return;
    }
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    outPosition = Vec2(static_cast<float>(viewport[0]), static_cast<float>(viewport[1]));
    outSize = Vec2(static_cast<float>(viewport[2]), static_cast<float>(viewport[3]));
}
}

void Graphics::ComputeViewport(int width, int height)
{
    // Fits the largest wide rectangle into the area, width first. 1280x1024 gives h = 720, which
    // fits, so the bars lie above and below with y = 512 - 360 = 152. At 1920x800 the height 1080
    // is too tall, so w becomes 1422 and x = 960 - 711 = 249.
    int h = static_cast<int>(width / kWideAspect + 0.5f);
    int w = width;
    if (height < h)
    {
        w = static_cast<int>(height * kWideAspect + 0.5f);
        h = height;
    }
    m_framedViewport[0] = static_cast<float>(width / 2 - w / 2);
    m_framedViewport[1] = static_cast<float>(height / 2 - h / 2);
    m_framedViewport[2] = static_cast<float>(w);
    m_framedViewport[3] = static_cast<float>(h);
}

void Graphics::SetResolution(const Vec2& size)
{
    // A minimised window reports a zero size: there is nothing to draw at, and the
    // cameras' aspect ratio would divide by zero.
    if (size.x <= 0 || size.y <= 0)
        return;
    m_resolution = size;
    m_renderContext[1] = size;
    if (m_window)
        m_windowClientSize = m_window->GetClientSize();
    const int clientWidth = static_cast<int>(m_windowClientSize.x);
    const int clientHeight = static_cast<int>(m_windowClientSize.y);
    // The shape is judged by the resolution, but the rectangle is cut from the client area. The
    // tolerance lets near misses such as 1366x768 (1.7786) fill the whole area without bars.
    if (std::fabs(kWideAspect - size.x / size.y) > 0.001f)
        ComputeViewport(clientWidth, clientHeight);
    else
    {
        m_framedViewport[0] = m_framedViewport[1] = 0;
        m_framedViewport[2] = static_cast<float>(clientWidth);
        m_framedViewport[3] = static_cast<float>(clientHeight);
    }
    ResizeTargetsAndCameras(size, false);
    m_renderContext[0] = Vec2(0, 0);
}

void Graphics::ResizeTargetsAndCameras(const Vec2& size, bool activeOnly)
{
    // Only the two targets wait for m_glReady; the cameras below are resized either way.
    if (m_glReady)
    {
        m_compositeTarget.ResizeFrameBuffer(size);
        m_presentTarget.ResizeFrameBuffer(size);
    }
    if (!m_factory)
        return;
    for (Camera& camera : m_factory->GetComponentPool<Camera>())
    {
        const bool wanted = activeOnly ? camera.GetIfEnabled() : camera.GetIfAlive();
        if (wanted && IsGameCamera(camera))
            camera.ResizeFrameBuffers(size);
    }
}

void Graphics::UpdateRenderContext(const Vec2& position, const Vec2& size)
{
    PositionOrViewport(position, size, m_renderContext[0], m_renderContext[1]);
}

void Graphics::SetEditorCamViewport(const Vec2& position, const Vec2& size)
{
    PositionOrViewport(position, size, m_editorViewportPosition, m_editorViewportSize);
}

unsigned Graphics::CreateSceneBuffer(const Vec2& size)
{
    SceneBuffer buffer;
    buffer.width = size.x;
    buffer.height = size.y;
    const GLsizei width = static_cast<GLsizei>(size.x);
    const GLsizei height = static_cast<GLsizei>(size.y);
    glGenTextures(1, &buffer.texture);
    glBindTexture(GL_TEXTURE_2D, buffer.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter needs mipmaps; with level 0 alone the texture would be
    // incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glGenFramebuffers(1, &buffer.frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, buffer.frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffer.texture, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glGenRenderbuffers(1, &buffer.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, buffer.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffer.depth);
    glBindTexture(GL_TEXTURE_2D, 0);
    m_sceneBuffers.push_back(buffer);
    ClearBackground();
    // Bound again so that the check below looks at this framebuffer, whatever ClearBackground left
    // bound.
    glBindFramebuffer(GL_FRAMEBUFFER, buffer.frameBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        std::cout << "Framebuffer Error" << std::endl;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return static_cast<unsigned>(m_sceneBuffers.size() - 1);
}

void Graphics::ResizeSceneBuffer(unsigned /*index*/, const Vec2& size)
{
    // As for a window resize: a zero size would make the cameras' aspect ratio divide by zero.
    if (size.x <= 0 || size.y <= 0)
        return;
    // Passing true limits the resize to enabled game cameras, where SetResolution takes in those
    // that are alive; render context and framed viewport stay as they are.
    ResizeTargetsAndCameras(size, true);
}

unsigned Graphics::GetSceneTexture(unsigned /*index*/) const
{
    return m_presentTarget.GetColourBuffer(0);
}

Vec2 Graphics::GetSceneBufferSize(unsigned /*index*/)
{
    // The first enabled game camera in pool order decides; with none the size is (0, 0).
    for (Camera& camera : m_factory->GetComponentPool<Camera>())
        if (camera.GetIfEnabled() && IsGameCamera(camera))
            return camera.GetMainBufferSize();
    return Vec2(0, 0);
}
}
