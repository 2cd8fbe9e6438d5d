/*
 * Checks how the renderer fits a 16:9 picture into a client area and where it takes its viewports
 * from. The fitting is tested on hand-worked sizes and then on a grid of sizes by its properties.
 * The viewport test needs a GL context, since a negative position makes the renderer read the
 * current GL viewport.
 */
#include "System/Graphics/Graphics.h"

#include "Support/GlContext.h"
#include "Support/GraphicsInternals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OrvaneEngine;
using namespace OrvaneTest;

TEST(GraphicsViewport, TheFramedPictureIsTheLargest16By9OneCentredInTheClientArea)
{
    Graphics graphics;
    struct Case
    {
        int width, height;
        std::array<float, 4> framed;
    };
    // At 1920 x 1200 the full width gives a height of 1080, and the spare 120 rows are halved into
    // y = 60. At 2560 x 1080 the height rules: 1080 * 16 / 9 = 1920, leaving 320 on each side. At
    // 1 x 1 the height 0.5625 rounds to 1.
    const Case cases[] = {
        {1920, 1200, {0, 60, 1920, 1080}},
        {2560, 1080, {320, 0, 1920, 1080}}, // the fitted height 1440 is too tall
        {1920, 1080, {0, 0, 1920, 1080}},
        {800, 600, {0, 75, 800, 450}},
        {1, 1, {0, 0, 1, 1}},
        {16, 9, {0, 0, 16, 9}},
    };
    for (const Case& c : cases)
    {
        graphics.ComputeViewport(c.width, c.height);
        EXPECT_EQ(Internals::FramedViewport(graphics), c.framed) << c.width << " x " << c.height;
    }

    // Over a grid of client areas: inside, filling one side, centred, 16:9 to a pixel.
    for (int width = 1; width <= 700; width += 7)
        for (int height = 1; height <= 700; height += 11)
        {
            graphics.ComputeViewport(width, height);
            const auto [x, y, w, h] = Internals::FramedViewport(graphics);
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            ASSERT_GE(x, 0.0f);
            ASSERT_GE(y, 0.0f);
            ASSERT_LE(x + w, static_cast<float>(width));
            ASSERT_LE(y + h, static_cast<float>(height));
            ASSERT_TRUE(w == width || h == height);
            // An odd remainder cannot be halved into whole pixels: 151 spare rows with y = 75
            // leave one over, so a difference of 1 is allowed.
            ASSERT_LE(std::fabs(2 * x + w - width), 1.0f);
            ASSERT_LE(std::fabs(2 * y + h - height), 1.0f);
            if (w == width)
                ASSERT_LE(std::fabs(h - width / (16.0f / 9.0f)), 0.5f);
            else
                ASSERT_LE(std::fabs(w - height * (16.0f / 9.0f)), 0.5f);
        }
}

TEST(GraphicsViewport, ANegativePositionTakesTheCurrentViewport)
{
    ASSERT_GL_CONTEXT();
    Graphics graphics;
    EXPECT_EQ(graphics.GetRenderContext()[1].x, 1280.0f) << "until set up";
    EXPECT_EQ(graphics.GetRenderContext()[1].y, 720.0f);
    glViewport(3, 4, 50, 60);
    // One negative coordinate is enough, and the size 9 x 9 is dropped together with the position.
    graphics.UpdateRenderContext(Vec2(-1, 0), Vec2(9, 9));
    EXPECT_EQ(graphics.GetRenderContext()[0].x, 3.0f);
    EXPECT_EQ(graphics.GetRenderContext()[0].y, 4.0f);
    EXPECT_EQ(graphics.GetRenderContext()[1].x, 50.0f);
    EXPECT_EQ(graphics.GetRenderContext()[1].y, 60.0f);
    // Zero is not negative, so the given values are used.
    graphics.UpdateRenderContext(Vec2(0, 7), Vec2(9, 8));
    EXPECT_EQ(graphics.GetRenderContext()[0].y, 7.0f);
    EXPECT_EQ(graphics.GetRenderContext()[1].x, 9.0f);

    graphics.SetEditorCamViewport(Vec2(-0.5f, 0), Vec2(1, 1));
    // The render context is now at (0, 7) with size 9 x 8, so 3 and 60 can only come from the GL
    // viewport.
    EXPECT_EQ(Internals::EditorViewport(graphics)[0].x, 3.0f);
    EXPECT_EQ(Internals::EditorViewport(graphics)[1].y, 60.0f);
    graphics.SetEditorCamViewport(Vec2(10, 20), Vec2(30, 40));
    EXPECT_EQ(Internals::EditorViewport(graphics)[0].y, 20.0f);
    EXPECT_EQ(Internals::EditorViewport(graphics)[1].x, 30.0f);
    EXPECT_EQ(graphics.GetRenderContext()[1].x, 9.0f) << "the editor's view is its own";
}
