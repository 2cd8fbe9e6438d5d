/*
 * Creates framebuffers in the different layouts and asks GL itself what was made, instead of
 * relying on the object's getters alone. The small helpers bind an object, query it and unbind it
 * again, and ExpectImages uses them to compare a whole layout with a list of expected images. The
 * tests follow a buffer through its life: creation, resizing, moving, release and clearing. They
 * share the context's binding state, so a test that binds a buffer must unbind it before going on.
 */
#include "System/Graphics/FrameBufferObject.h"

#include "Support/GlContext.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// GL reports completeness for the framebuffer that is bound, hence the bind first. The unbind
// afterwards keeps the helper from affecting later binding checks.
GLenum Status(const FrameBufferObject& buffer)
{
    buffer.BindFrameBuffer();
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    buffer.UnbindFrameBuffer();
    return status;
}

// Returns the GL name of the texture or renderbuffer at an attachment point. Callers compare it
// with the object's getters to prove that the listed image is the one really attached.
GLuint Attached(const FrameBufferObject& buffer, GLenum attachment)
{
    GLint name = 0;
    buffer.BindFrameBuffer();
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    buffer.UnbindFrameBuffer();
    return static_cast<GLuint>(name);
}

// Gives the filter shared by minifying and magnifying, or -1 when they differ. No GL filter has
// that value, so a mismatch fails whatever comparison the caller makes.
int Filter(GLuint texture)
{
    const int min = TextureParameter(GL_TEXTURE_2D, texture, GL_TEXTURE_MIN_FILTER);
    const int mag = TextureParameter(GL_TEXTURE_2D, texture, GL_TEXTURE_MAG_FILTER);
    return min == mag ? min : -1;
}

bool ClampedToEdge(GLuint texture)
{
    return TextureParameter(GL_TEXTURE_2D, texture, GL_TEXTURE_WRAP_S) == GL_CLAMP_TO_EDGE &&
           TextureParameter(GL_TEXTURE_2D, texture, GL_TEXTURE_WRAP_T) == GL_CLAMP_TO_EDGE;
}

int RenderbufferWidth(GLuint renderbuffer)
{
    GLint width = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return width;
}

// Expected state of one image. Its position in the list is the index passed to GetColourBuffer,
// which need not equal the number of its attachment.
struct Image
{
    int internalFormat;
    GLenum attachment; // 0: not attached
    int filter;
    // False does not mean "don't care": the texture must then have GL_REPEAT, GL's default wrap,
    // on the S axis.
    bool clamped;
};

// The images a layout holds, in list order, with what the list entry must be.
void ExpectImages(const FrameBufferObject& buffer, const std::vector<Image>& images, int width, int height)
{
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "image " << i);
        const GLuint texture = buffer.GetColourBuffer(static_cast<unsigned>(i));
        // A fatal assertion in a helper returns from the helper only, so the calling test carries
        // on with its next check.
        ASSERT_NE(texture, 0u);
        const LevelInfo level = ReadLevel(GL_TEXTURE_2D, texture, GL_TEXTURE_2D, 0);
        EXPECT_EQ(level.width, width);
        EXPECT_EQ(level.height, height);
        EXPECT_EQ(level.internalFormat, images[i].internalFormat);
        EXPECT_EQ(Filter(texture), images[i].filter);
        if (images[i].clamped)
        {
            EXPECT_TRUE(ClampedToEdge(texture));
        }
        else
        {
            EXPECT_EQ(TextureParameter(GL_TEXTURE_2D, texture, GL_TEXTURE_WRAP_S), GL_REPEAT) << "the default wrap";
        }
        if (images[i].attachment != 0)
        {
            EXPECT_EQ(Attached(buffer, images[i].attachment), texture);
        }
    }
}
}

TEST(FrameBufferObject, EveryLayoutIsCompleteWithItsImages)
{
    ASSERT_GL_CONTEXT();
    // Width and height differ so that swapping them somewhere would show.
    const Vec2 size(64, 32);
    FrameBufferObject main;
    main.CreateMainBuffer(size);
    EXPECT_EQ(Status(main), GLenum(GL_FRAMEBUFFER_COMPLETE));
    ExpectImages(main,
                 {{GL_RGBA, GL_COLOR_ATTACHMENT0, GL_NEAREST, true}, {GL_RGB16F, GL_COLOR_ATTACHMENT1, GL_NEAREST, false}},
                 64, 32);
    // The main and plain layouts keep depth in a renderbuffer, so it is not found among the colour
    // images.
    EXPECT_EQ(Attached(main, GL_DEPTH_ATTACHMENT), main.GetRenderBuffer());
    EXPECT_EQ(RenderbufferWidth(main.GetRenderBuffer()), 64);
    EXPECT_EQ(main.GetColourBuffer(2), 0u) << "a main buffer has two images";

    FrameBufferObject plain;
    plain.CreateFrameBuffer(size, 3);
    EXPECT_EQ(Status(plain), GLenum(GL_FRAMEBUFFER_COMPLETE));
    ExpectImages(plain,
                 {{GL_RGBA, GL_COLOR_ATTACHMENT0, GL_NEAREST, true},
                  {GL_RGBA, GL_COLOR_ATTACHMENT1, GL_NEAREST, true},
                  {GL_RGBA, GL_COLOR_ATTACHMENT2, GL_NEAREST, true}},
                 64, 32);
    EXPECT_EQ(Attached(plain, GL_DEPTH_ATTACHMENT), plain.GetRenderBuffer());

    FrameBufferObject geometry;
    geometry.CreateGBuffer(size);
    EXPECT_EQ(Status(geometry), GLenum(GL_FRAMEBUFFER_COMPLETE));
    // The depth texture sits at index 5, in the middle of the list. From there on index and
    // attachment differ: index 6 is colour attachment 5 and index 7 is colour attachment 6.
    const std::vector<Image> gImages = {
        {GL_RGB16F, GL_COLOR_ATTACHMENT0, GL_NEAREST, false},
        {GL_RGB16F, GL_COLOR_ATTACHMENT1, GL_NEAREST, false},
        {GL_RGBA, GL_COLOR_ATTACHMENT2, GL_NEAREST, false},
        {GL_RGB, GL_COLOR_ATTACHMENT3, GL_NEAREST, true},
        {GL_RGB, GL_COLOR_ATTACHMENT4, GL_NEAREST, false},
        {GL_DEPTH_COMPONENT32F, GL_DEPTH_ATTACHMENT, GL_NEAREST, true},
        {GL_RGBA, GL_COLOR_ATTACHMENT5, GL_NEAREST, false},
        {GL_RGBA, GL_COLOR_ATTACHMENT6, GL_NEAREST, false},
    };
    ExpectImages(geometry, gImages, 64, 32);
    EXPECT_EQ(geometry.GetRenderBuffer(), 0u) << "its depth is a texture";
    // The draw buffer selection is stored in each framebuffer, so this one must be bound while it
    // is read.
    geometry.BindFrameBuffer();
    // Draw buffer i must write to colour attachment i, for the seven colour images. The additions
    // work because GL numbers both groups of constants consecutively.
    for (int i = 0; i < 7; ++i)
    {
        GLint drawn = 0;
        glGetIntegerv(GL_DRAW_BUFFER0 + i, &drawn);
        EXPECT_EQ(drawn, GL_COLOR_ATTACHMENT0 + i) << "draw buffer " << i;
    }
    geometry.UnbindFrameBuffer();

    FrameBufferObject depth;
    depth.CreateDepthBuffer(size, 3);
    EXPECT_EQ(Status(depth), GLenum(GL_FRAMEBUFFER_COMPLETE));
    // Three depth textures are made but a framebuffer has one depth attachment point, so only the
    // last one is attached after creation.
    ExpectImages(depth,
                 {{GL_DEPTH_COMPONENT, 0, GL_NEAREST, true},
                  {GL_DEPTH_COMPONENT, 0, GL_NEAREST, true},
                  {GL_DEPTH_COMPONENT, GL_DEPTH_ATTACHMENT, GL_NEAREST, true}},
                 64, 32);
    depth.BindFrameBuffer();
    // GL_NONE is 0, so starting at -1 keeps a query that wrote nothing from passing as GL_NONE.
    GLint drawBuffer = -1, readBuffer = -1;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    depth.UnbindFrameBuffer();
    EXPECT_EQ(drawBuffer, GL_NONE);
    EXPECT_EQ(readBuffer, GL_NONE);

    // Every create leaves the window's framebuffer bound and unit 0 without a texture.
    GLint boundFrameBuffer = -1, boundTexture = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &boundFrameBuffer);
    // Texture bindings belong to the active unit, so unit 0 is selected before its binding is
    // read.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    EXPECT_EQ(boundFrameBuffer, 0);
    EXPECT_EQ(boundTexture, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(FrameBufferObject, SizesTruncateAndACreatedBufferOnlyResizes)
{
    ASSERT_GL_CONTEXT();
    // An object that has not been created reports a default size of 800 by 600 and 0 for its GL
    // names.
    FrameBufferObject fresh;
    EXPECT_EQ(fresh.GetSize().x, 800.0f);
    EXPECT_EQ(fresh.GetSize().y, 600.0f);
    EXPECT_EQ(fresh.GetFramebuffer(), 0u);
    EXPECT_EQ(fresh.GetColourBuffer(0), 0u);
    // The constructor only records the size and the image count; textures come from the Create
    // methods.
    const FrameBufferObject counted(Vec2(10, 20), 3);
    EXPECT_EQ(counted.GetSize().y, 20.0f);
    EXPECT_EQ(counted.GetColourBuffer(2), 0u) << "listed, not made";

    FrameBufferObject geometry;
    geometry.CreateGBuffer(Vec2(1280, 720));
    EXPECT_EQ(geometry.GetSize().x, 1280.0f);
    EXPECT_EQ(geometry.GetSize().y, 720.0f);

    FrameBufferObject main;
    // The fraction is cut off, not rounded, for the texture (1279.9 becomes 1279), while GetSize
    // goes on returning 1279.9.
    main.CreateMainBuffer(Vec2(1279.9f, 719.9f));
    const LevelInfo level = ReadLevel(GL_TEXTURE_2D, main.GetColourBuffer(0), GL_TEXTURE_2D, 0);
    EXPECT_EQ(level.width, 1279);
    EXPECT_EQ(level.height, 719);
    // Remembered so that the second create can be shown to keep the same texture, not merely the
    // same size.
    const GLuint first = main.GetColourBuffer(0);
    main.CreateMainBuffer(Vec2(16, 16));
    EXPECT_EQ(main.GetSize().x, 1279.9f) << "a second create changes nothing";
    EXPECT_EQ(main.GetColourBuffer(0), first);

    // Resizing: the colour image samples linearly now, the positions stay nearest.
    main.ResizeMainBuffer(Vec2(40, 30));
    EXPECT_EQ(main.GetSize().x, 40.0f);
    EXPECT_EQ(ReadLevel(GL_TEXTURE_2D, main.GetColourBuffer(0), GL_TEXTURE_2D, 0).width, 40);
    EXPECT_EQ(ReadLevel(GL_TEXTURE_2D, main.GetColourBuffer(1), GL_TEXTURE_2D, 0).height, 30);
    EXPECT_EQ(Filter(main.GetColourBuffer(0)), GL_LINEAR);
    EXPECT_TRUE(ClampedToEdge(main.GetColourBuffer(0)));
    EXPECT_EQ(Filter(main.GetColourBuffer(1)), GL_NEAREST);
    EXPECT_EQ(RenderbufferWidth(main.GetRenderBuffer()), 40);
    EXPECT_EQ(Status(main), GLenum(GL_FRAMEBUFFER_COMPLETE));

    FrameBufferObject plain;
    plain.CreateFrameBuffer(Vec2(8, 8), 1);
    EXPECT_EQ(Filter(plain.GetColourBuffer(0)), GL_NEAREST);
    // The plain layout changes its filter in the same way as the main one: nearest after creation,
    // linear after the first resize. The depth renderbuffer must follow the new size too, or it
    // would no longer match the colour image.
    plain.ResizeFrameBuffer(Vec2(12, 6));
    EXPECT_EQ(Filter(plain.GetColourBuffer(0)), GL_LINEAR);
    EXPECT_EQ(ReadLevel(GL_TEXTURE_2D, plain.GetColourBuffer(0), GL_TEXTURE_2D, 0).width, 12);
    EXPECT_EQ(RenderbufferWidth(plain.GetRenderBuffer()), 12);

    geometry.ResizeGBuffer(Vec2(20, 10));
    // Eight images, counting the depth texture at index 5. Unlike the main and plain layouts,
    // these stay at nearest filtering after a resize.
    for (unsigned i = 0; i < 8; ++i)
    {
        const GLuint texture = geometry.GetColourBuffer(i);
        EXPECT_EQ(ReadLevel(GL_TEXTURE_2D, texture, GL_TEXTURE_2D, 0).width, 20) << i;
        EXPECT_EQ(Filter(texture), GL_NEAREST) << i;
    }
    // Resizing respecifies the texture storage, so the format must be given again and not fall
    // back to a colour format.
    EXPECT_EQ(ReadLevel(GL_TEXTURE_2D, geometry.GetColourBuffer(5), GL_TEXTURE_2D, 0).internalFormat,
              GL_DEPTH_COMPONENT32F);
    EXPECT_TRUE(ClampedToEdge(geometry.GetColourBuffer(3))) << "wraps made at creation stay";
    EXPECT_EQ(Status(geometry), GLenum(GL_FRAMEBUFFER_COMPLETE));

    FrameBufferObject depth;
    depth.CreateDepthBuffer(Vec2(4, 4), 1);
    depth.ResizeDepthBuffer(Vec2(9, 7));
    EXPECT_EQ(ReadLevel(GL_TEXTURE_2D, depth.GetColourBuffer(0), GL_TEXTURE_2D, 0).height, 7);
    EXPECT_EQ(ReadLevel(GL_TEXTURE_2D, depth.GetColourBuffer(0), GL_TEXTURE_2D, 0).internalFormat,
              GL_DEPTH_COMPONENT);

    // A buffer that was never made only takes the size.
    FrameBufferObject never;
    // Without GL objects a resize must store the size and create nothing, so the framebuffer name
    // stays 0.
    never.ResizeFrameBuffer(Vec2(5, 5));
    never.ResizeGBuffer(Vec2(5, 5));
    EXPECT_EQ(never.GetSize().x, 5.0f);
    EXPECT_EQ(never.GetFramebuffer(), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(FrameBufferObject, OwnsItsObjectsMovesThemAndNeverCopies)
{
    ASSERT_GL_CONTEXT();
    static_assert(!std::is_copy_constructible_v<FrameBufferObject>, "a copy would delete the objects twice");
    static_assert(!std::is_copy_assignable_v<FrameBufferObject>, "a copy would delete the objects twice");
    static_assert(std::is_nothrow_move_constructible_v<FrameBufferObject>);

    FrameBufferObject first;
    first.CreateFrameBuffer(Vec2(8, 4), 2);
    // The names are kept as plain numbers because the getters return 0 once the object has been
    // moved from, and GL has to be asked about them after their owner is gone.
    const GLuint framebuffer = first.GetFramebuffer();
    const GLuint renderbuffer = first.GetRenderBuffer();
    const GLuint texture = first.GetColourBuffer(1);
    {
        // The move hands over the names and leaves the source with 0, so only one object will
        // delete them.
        FrameBufferObject moved(std::move(first));
        EXPECT_EQ(moved.GetFramebuffer(), framebuffer);
        EXPECT_EQ(moved.GetColourBuffer(1), texture);
        EXPECT_EQ(moved.GetSize().x, 8.0f);
        EXPECT_EQ(first.GetFramebuffer(), 0u);
        EXPECT_EQ(first.GetColourBuffer(1), 0u);

        FrameBufferObject target;
        target.CreateMainBuffer(Vec2(2, 2));
        // The target owns a framebuffer of its own here, so the move assignment has to delete that
        // one before taking over, or it would leak.
        const GLuint replaced = target.GetFramebuffer();
        target = std::move(moved);
        EXPECT_FALSE(glIsFramebuffer(replaced)) << "assigning deletes what it held";
        EXPECT_EQ(target.GetFramebuffer(), framebuffer);
        // Assigning to the emptied object runs its clean-up and then destroys an empty temporary.
        // Neither holds a name, so the framebuffer now owned by target must survive.
        first = FrameBufferObject();
        EXPECT_TRUE(glIsFramebuffer(framebuffer)) << "the emptied objects delete nothing";
        EXPECT_TRUE(glIsTexture(texture));
    }
    // The inner scope has ended and target, the last owner, has been destroyed, so its
    // framebuffer, renderbuffer and texture must be gone.
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsRenderbuffer(renderbuffer));
    EXPECT_FALSE(glIsTexture(texture));

    // Released, a buffer can be made again; releasing twice is harmless.
    FrameBufferObject again;
    again.CreateMainBuffer(Vec2(4, 4));
    const GLuint old = again.GetColourBuffer(0);
    again.Release();
    // The second call finds nothing left to delete.
    again.Release();
    EXPECT_FALSE(glIsTexture(old));
    EXPECT_EQ(again.GetColourBuffer(0), 0u);
    again.CreateMainBuffer(Vec2(6, 6));
    // The new name is only compared with 0, since GL may hand out a deleted name again.
    EXPECT_NE(again.GetFramebuffer(), 0u);
    EXPECT_EQ(ReadLevel(GL_TEXTURE_2D, again.GetColourBuffer(0), GL_TEXTURE_2D, 0).width, 6);
}

TEST(FrameBufferObject, ClearsLeaveTheBufferBound)
{
    ASSERT_GL_CONTEXT();
    FrameBufferObject buffer;
    buffer.CreateFrameBuffer(Vec2(2, 2), 1);
    // No bind comes before this call, so the binding read below shows that ClearBuffer binds the
    // buffer itself and leaves it bound.
    buffer.ClearBuffer(Vec4(1.0f, 0.0f, 1.0f, 1.0f));
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), buffer.GetFramebuffer());
    unsigned char pixel[4] = {};
    // Reads the far corner of the 2 by 2 image from the framebuffer still bound. A channel of 1.0
    // is stored as 255 in 8 bits.
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
    // Unbinding first makes the next check meaningful: the buffer can be bound again only if
    // ClearDepthBuffer does it.
    buffer.UnbindFrameBuffer();
    buffer.ClearDepthBuffer();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), buffer.GetFramebuffer());
    // The clears leave the buffer bound, so the window's framebuffer is restored for the tests
    // that follow.
    buffer.UnbindFrameBuffer();
}
