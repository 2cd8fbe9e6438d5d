/*
 * Creates, resizes and frees a framebuffer together with its images. Each working create call runs
 * Begin, makes and attaches its images, chooses the draw buffers and finishes with End, which
 * restores the window's framebuffer. The steps between rely on the framebuffer that Begin left
 * bound. Resizing gives the existing names new storage, so attachments stay in place but the
 * contents are lost. A nonzero m_framebuffer marks the buffer as created, and a 0 elsewhere means
 * there is no such image.
 */
#include "System/Graphics/FrameBufferObject.h"

#include <GL/glew.h>

#include <algorithm>
#include <utility>

namespace OrvaneEngine
{
namespace
{
// The three format arguments of glTexImage2D: how GL stores the image, then the layout of the
// caller's pixels. No pixels are passed here, but the pair must still be valid for the stored
// format.
struct ImageFormat
{
    GLint internalFormat;
    GLenum format;
    GLenum type;
};

constexpr ImageFormat kColour{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE};
// Resized colour images are specified with float data: there is no data either way.
constexpr ImageFormat kColourResized{GL_RGBA, GL_RGBA, GL_FLOAT};
constexpr ImageFormat kPositions{GL_RGB16F, GL_RGB, GL_FLOAT};
constexpr ImageFormat kDepth{GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT, GL_FLOAT};

// The geometry buffer's images in list order; entry 5 is its depth.
struct GImage
{
    ImageFormat format;
    bool clamp;
    GLenum attachment;
};
// The index is the place in m_textures, not the attachment number: after the depth entry the two
// differ by one, so entry 6 is colour attachment 5 and entry 7 is attachment 6.
constexpr GImage kGImages[8] = {
    {{GL_RGB16F, GL_RGB, GL_FLOAT}, false, GL_COLOR_ATTACHMENT0},          // positions
    {{GL_RGB16F, GL_RGB, GL_FLOAT}, false, GL_COLOR_ATTACHMENT1},          // normals
    {{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, false, GL_COLOR_ATTACHMENT2},   // albedo, shine
    {{GL_RGB, GL_RGB, GL_UNSIGNED_BYTE}, true, GL_COLOR_ATTACHMENT3},      // emissive
    {{GL_RGB, GL_RGB, GL_UNSIGNED_BYTE}, false, GL_COLOR_ATTACHMENT4},     // decal and falloff mask
    {{GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT}, true, GL_DEPTH_ATTACHMENT},
    {{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, false, GL_COLOR_ATTACHMENT5},   // silhouettes
    {{GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}, false, GL_COLOR_ATTACHMENT6},   // falloff colour
};

// Setting the minifying filter is not optional: GL's default expects mipmaps, and a texture with
// level 0 alone would be incomplete and could not be sampled.
void Filter(GLint filter)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

// Edge clamping: the border colour of the older clamp mode would bleed into linearly
// filtered edges.
void Clamp()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Works on the texture currently bound. The null pointer reserves storage and leaves its contents
// undefined until something is drawn or cleared.
void Specify(const ImageFormat& f, int width, int height)
{
    glTexImage2D(GL_TEXTURE_2D, 0, f.internalFormat, width, height, 0, f.format, f.type, nullptr);
}

// Binds a fresh texture, specifies it and attaches it to the bound framebuffer.
GLuint MakeImage(const ImageFormat& f, GLint filter, bool clamp, GLenum attachment, int width, int height)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    Specify(f, width, height);
    Filter(filter);
    if (clamp)
        Clamp();
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, 0);
    return texture;
}

// One image again at a new size; a name never made (0) is passed over.
void Respecify(GLuint texture, const ImageFormat& f, GLint filter, bool clamp, int width, int height)
{
    if (texture == 0)
        return;
    // The framebuffer refers to the texture by name, so new storage under the same name needs no
    // new attachment.
    glBindTexture(GL_TEXTURE_2D, texture);
    Filter(filter);
    if (clamp)
        Clamp();
    Specify(f, width, height);
}

// The depth renderbuffer's storage, when there is one.
void DepthStorage(GLuint renderbuffer, int width, int height)
{
    if (renderbuffer == 0)
        return;
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT, width, height);
}

// Sends fragment output i to colour attachment i, for the framebuffer bound at the time; a count
// of 7 covers attachments 0 to 6.
void DrawBuffers(unsigned count)
{
    std::vector<GLenum> buffers(count);
    for (unsigned i = 0; i < count; ++i)
        buffers[i] = GL_COLOR_ATTACHMENT0 + i;
    glDrawBuffers(static_cast<GLsizei>(count), buffers.data());
}
}

FrameBufferObject::FrameBufferObject(const Vec2& size, unsigned count) : m_textures(count, 0u), m_size(size)
{
}

FrameBufferObject::~FrameBufferObject()
{
    Release();
}

// The names are swapped for 0 in the source, so its destructor deletes nothing and each GL object
// keeps a single owner. The source is then as if never created and can be created again.
FrameBufferObject::FrameBufferObject(FrameBufferObject&& other) noexcept
    : m_framebuffer(std::exchange(other.m_framebuffer, 0u)), m_renderbuffer(std::exchange(other.m_renderbuffer, 0u)),
      m_textures(std::move(other.m_textures)), m_size(other.m_size)
{
    other.m_textures.clear();
}

FrameBufferObject& FrameBufferObject::operator=(FrameBufferObject&& other) noexcept
{
    if (this != &other)
    {
        // This object's own GL names must go before they are overwritten, or they would leak. The
        // self check above keeps a self-assignment from deleting what it is about to keep.
        Release();
        m_framebuffer = std::exchange(other.m_framebuffer, 0u);
        m_renderbuffer = std::exchange(other.m_renderbuffer, 0u);
        m_textures = std::move(other.m_textures);
        other.m_textures.clear();
        m_size = other.m_size;
    }
    return *this;
}

void FrameBufferObject::Release()
{
    if (m_framebuffer != 0)
        glDeleteFramebuffers(1, &m_framebuffer);
    if (m_renderbuffer != 0)
        glDeleteRenderbuffers(1, &m_renderbuffer);
    for (unsigned texture : m_textures)
        if (texture != 0)
            glDeleteTextures(1, &texture);
    // Zeroed so that a second Release finds nothing to delete and Begin accepts the object again.
    // The texture list is emptied too, and Begin grows it back.
    m_framebuffer = 0;
    m_renderbuffer = 0;
    m_textures.clear();
    m_textures.shrink_to_fit();
}

int FrameBufferObject::Width() const
{
    return static_cast<int>(m_size.x);
}

int FrameBufferObject::Height() const
{
    return static_cast<int>(m_size.y);
}

bool FrameBufferObject::Begin(const Vec2& size, unsigned textures)
{
    // Refuses before touching the size or the list, so a repeated create call leaves the existing
    // buffer fully unchanged.
    if (m_framebuffer != 0)
        return false;
    m_size = size;
    // The list only grows. Extra entries asked for in the constructor stay 0, and the resize calls
    // pass over them.
    if (m_textures.size() < textures)
        m_textures.resize(textures, 0u);
    // The image helpers bind to whichever unit is active, so unit 0 is chosen to leave textures on
    // other units alone.
    glActiveTexture(GL_TEXTURE0);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    return true;
}

void FrameBufferObject::AttachDepth()
{
    // Needs the framebuffer from Begin still bound. Renderbuffer depth can be tested against but
    // not sampled, unlike the depth textures of the other layouts.
    glGenRenderbuffers(1, &m_renderbuffer);
    DepthStorage(m_renderbuffer, Width(), Height());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffer);
}

void FrameBufferObject::End() const
{
    // Asked and not acted on: drawing into an incomplete buffer simply shows nothing.
    glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void FrameBufferObject::CreateMainBuffer(const Vec2& size)
{
    if (!Begin(size, 2))
        return;
    m_textures[0] = MakeImage(kColour, GL_NEAREST, true, GL_COLOR_ATTACHMENT0, Width(), Height());
    m_textures[1] = MakeImage(kPositions, GL_NEAREST, false, GL_COLOR_ATTACHMENT1, Width(), Height());
    AttachDepth();
    DrawBuffers(2);
    End();
}

void FrameBufferObject::CreateFrameBuffer(const Vec2& size, unsigned count)
{
    if (!Begin(size, count))
        return;
    // Image i goes to colour attachment i, matching the order DrawBuffers sets up.
    for (unsigned i = 0; i < count; ++i)
        m_textures[i] = MakeImage(kColour, GL_NEAREST, true, GL_COLOR_ATTACHMENT0 + i, Width(), Height());
    AttachDepth();
    DrawBuffers(count);
    End();
}

void FrameBufferObject::CreateGBuffer(const Vec2& size)
{
    if (!Begin(size, 8))
        return;
    for (unsigned i = 0; i < 8; ++i)
        m_textures[i] = MakeImage(kGImages[i].format, GL_NEAREST, kGImages[i].clamp, kGImages[i].attachment, Width(),
                                  Height());
    // Seven, not eight, because one of the images is depth. That texture also takes the place of a
    // renderbuffer, so AttachDepth is not called and m_renderbuffer stays 0.
    DrawBuffers(7);
    End();
}

void FrameBufferObject::CreateDepthBuffer(const Vec2& size, unsigned count)
{
    if (!Begin(size, count))
        return;
    // With several textures the last one made stays attached.
    for (unsigned i = 0; i < count; ++i)
        m_textures[i] = MakeImage(kDepth, GL_NEAREST, true, GL_DEPTH_ATTACHMENT, Width(), Height());
    // There is no colour image to write or read. Without these two calls, older GL versions report
    // such a framebuffer as incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    End();
}

void FrameBufferObject::CreateSingleDepthBuffer(const Vec2&)
{
}

void FrameBufferObject::ResizeMainBuffer(const Vec2& size)
{
    m_size = size;
    // GetColourBuffer yields 0 for a missing image, so resizing before creation only records the
    // size.
    Respecify(GetColourBuffer(0), kColourResized, GL_LINEAR, true, Width(), Height());
    DepthStorage(m_renderbuffer, Width(), Height());
    Respecify(GetColourBuffer(1), kPositions, GL_NEAREST, false, Width(), Height());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void FrameBufferObject::ResizeFrameBuffer(const Vec2& size)
{
    m_size = size;
    // Every texture gets the 8-bit colour format, so this suits the plain layout only; on another
    // layout it would replace the float or depth formats.
    for (unsigned texture : m_textures)
        Respecify(texture, kColourResized, GL_LINEAR, true, Width(), Height());
    DepthStorage(m_renderbuffer, Width(), Height());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void FrameBufferObject::ResizeGBuffer(const Vec2& size)
{
    m_size = size;
    // The loop below indexes up to 7, so a shorter list must stop here. The new size is kept even
    // then.
    if (m_framebuffer == 0 || m_textures.size() < 8)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // The colour images first, the depth texture last; wraps set at creation persist.
    for (unsigned i : {0u, 1u, 2u, 3u, 4u, 6u, 7u, 5u})
    {
        glBindTexture(GL_TEXTURE_2D, m_textures[i]);
        Specify(kGImages[i].format, Width(), Height());
        Filter(GL_NEAREST);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FrameBufferObject::ResizeDepthBuffer(const Vec2& size)
{
    m_size = size;
    // Every entry is treated as depth, which holds only for buffers made by CreateDepthBuffer.
    for (unsigned texture : m_textures)
        Respecify(texture, kDepth, GL_NEAREST, true, Width(), Height());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void FrameBufferObject::BindFrameBuffer() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
}

void FrameBufferObject::UnbindFrameBuffer() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FrameBufferObject::ClearBuffer(const Vec4& colour)
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glClearColor(colour.x, colour.y, colour.z, colour.w);
    // glClear obeys the scissor box and the write masks, so with depth writes off the depth part
    // keeps its old values.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void FrameBufferObject::ClearDepthBuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glClear(GL_DEPTH_BUFFER_BIT);
}

unsigned FrameBufferObject::GetColourBuffer(unsigned index) const
{
    return index < m_textures.size() ? m_textures[index] : 0u;
}
}
