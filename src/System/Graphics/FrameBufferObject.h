#pragma once

#include "System/Math/Vec2.h"
#include "System/Math/Vec4.h"

#include <vector>

namespace OrvaneEngine
{
// One GL framebuffer with the textures and the depth renderbuffer attached to it, in one
// of four layouts: the main buffer (8-bit colour, 16-bit float positions, depth), plain
// colour images with depth, the geometry buffer (seven colour images, a depth texture) and
// depth textures only. A buffer is created once and afterwards only resized; it owns its
// GL objects, so it moves but never copies. Sizes are floats, truncated for GL. Main thread.
class FrameBufferObject
{
public:
    FrameBufferObject() = default;
    // `count` zero texture names until a create call fills them.
    FrameBufferObject(const Vec2& size, unsigned count);
    // Release.
    ~FrameBufferObject();
    FrameBufferObject(const FrameBufferObject&) = delete;
    FrameBufferObject& operator=(const FrameBufferObject&) = delete;
    FrameBufferObject(FrameBufferObject&& other) noexcept;
    FrameBufferObject& operator=(FrameBufferObject&& other) noexcept;

    // Every create call does nothing when the buffer exists already. Afterwards the
    // window's framebuffer is bound and texture unit 0 holds no texture.
    void CreateMainBuffer(const Vec2& size);
    void CreateFrameBuffer(const Vec2& size, unsigned count);
    void CreateGBuffer(const Vec2& size);
    void CreateDepthBuffer(const Vec2& size, unsigned count);
    void CreateSingleDepthBuffer(const Vec2& size);

    // The resized colour images of the main and plain layouts sample linearly.
    void ResizeMainBuffer(const Vec2& size);
    void ResizeFrameBuffer(const Vec2& size);
    void ResizeGBuffer(const Vec2& size);
    void ResizeDepthBuffer(const Vec2& size);

    // The destructor's body: deletes the GL objects and returns to the not-created state,
    // from which a create call works again. Harmless twice.
    void Release();

    void BindFrameBuffer() const;
    void UnbindFrameBuffer() const;
    // Both leave this buffer bound.
    void ClearBuffer(const Vec4& colour);
    void ClearDepthBuffer();

    // 0 past the list. In the geometry buffer entry 5 is the depth texture.
    unsigned GetColourBuffer(unsigned index) const;
    unsigned GetFramebuffer() const { return m_framebuffer; }
    unsigned GetRenderBuffer() const { return m_renderbuffer; }
    Vec2 GetSize() const { return m_size; }

private:
    // Makes the framebuffer and binds it; false when it exists already.
    bool Begin(const Vec2& size, unsigned textures);
    // A depth renderbuffer at the size, on the bound framebuffer.
    void AttachDepth();
    void End() const;
    int Width() const;
    int Height() const;

    unsigned m_framebuffer = 0;
    unsigned m_renderbuffer = 0;
    std::vector<unsigned> m_textures;
    Vec2 m_size{800, 600};
};
}
