// Whole frames with text and GUI objects, read as pixels in both deliverables. The picture
// is the camera's: u along its x, v up; the game program flips and frames it.
#include "Components/GUIObject.h"
#include "Components/TextRenderer.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/TextLayout.h"
#include "System/Graphics/Texture.h"

#include "Support/FramePicture.h"
#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"
#include "Support/SceneHost.h"
#include "Support/TempDirectory.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
constexpr int kWidth = 800, kHeight = 600;
constexpr int kBar = 75; // the game program's 16:9 frame in the 4:3 window
constexpr int kTolerance = 3;

struct Rgb
{
    int r, g, b;
    bool Lit() const { return r > kTolerance || g > kTolerance || b > kTolerance; }
};

int Byte(float v)
{
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

class TextAndGUIPixels : public BuildKindScene
{
protected:
    void SetUp() override
    {
        BuildKindScene::SetUp();
        if (HasFatalFailure())
            return;
        host.CameraAt("Eye", Vec3(0, 0, 0));
        host.graphics->SetGamma(1.0f); // bytes are the colours drawn
        font.Load(DejaVuSans().string());
        font.PostLoad(nullptr);
        ASSERT_NE(font.GetTexture(), 0u);
    }

    void Frame()
    {
        m_pixels = DrawFramePicture(host, Game(), kWidth, kHeight);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    int PictureHeight() const { return Game() ? kHeight - 2 * kBar : kHeight; }
    // The picture's pixel (i, j), j from the bottom.
    Rgb Pixel(int i, int j) const
    {
        const int x = Game() ? kWidth - 1 - i : i;
        const int y = Game() ? kBar + j : j;
        const std::size_t at = static_cast<std::size_t>((y * kWidth + x) * 4);
        return {m_pixels[at], m_pixels[at + 1], m_pixels[at + 2]};
    }
    // At a place of the picture, u and v from 0 to 1.
    Rgb Scene(float u, float v) const
    {
        return Pixel(std::min(kWidth - 1, int(u * kWidth)), std::min(PictureHeight() - 1, int(v * PictureHeight())));
    }
    static void ExpectRgb(const Rgb& actual, const Rgb& expected, const char* what)
    {
        EXPECT_NEAR(actual.r, expected.r, kTolerance) << what;
        EXPECT_NEAR(actual.g, expected.g, kTolerance) << what;
        EXPECT_NEAR(actual.b, expected.b, kTolerance) << what;
    }

    Font font;
    std::vector<unsigned char> m_pixels;
};

// Pixel bounds of a box given in the picture's normalised coordinates.
struct Box
{
    float u0, v0, u1, v1;
    bool Holds(int i, int j, int width, int height) const
    {
        const float u = (i + 0.5f) / width, v = (j + 0.5f) / height;
        const float du = 1.5f / width, dv = 1.5f / height;
        return u >= u0 - du && u <= u1 + du && v >= v0 - dv && v <= v1 + dv;
    }
};
}

// Screen text: "proj" mirrors x, "view" is the identity, the owner's matrix scales the
// glyphs. Every lit pixel lies in the quad the layout gives, and the stems carry the colour.
TEST_P(TextAndGUIPixels, ScreenTextLiesInsideItsGlyphBoxAndItsOutlineIsGrey)
{
    GameObject* label = host.Object("Label", Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0.1f, 0.1f, 1));
    TextRenderer* text = host.Add<TextRenderer>(label);
    text->Set2D(true);
    text->SetFont(&font);
    text->SetText("H");
    text->SetColor(1, 0.5f, 0.25f, 1);

    std::vector<float> quad;
    LayoutText(font.GetGlyphs(), "H", 1, RENDER_LEFT, quad);
    ASSERT_EQ(quad.size(), 24u);
    // Local x and y times 0.1; clip x mirrored.
    const float x0 = quad[0] * 0.1f, x1 = quad[4] * 0.1f, y0 = quad[1] * 0.1f, y1 = quad[9] * 0.1f;
    const Box box{(1 - x1) / 2, (1 + y0) / 2, (1 - x0) / 2, (1 + y1) / 2};

    for (bool outline : {false, true})
    {
        text->SetOutline(outline);
        Frame();
        if (HasFatalFailure())
            return;
        int lit = 0, grey = 0, full = 0;
        for (int j = 0; j < PictureHeight(); ++j)
            for (int i = 0; i < kWidth; ++i)
            {
                const Rgb p = Pixel(i, j);
                if (!p.Lit())
                    continue;
                ++lit;
                ASSERT_TRUE(box.Holds(i, j, kWidth, PictureHeight())) << "outline " << outline << " at " << i << ", " << j;
                if (std::abs(p.r - p.g) <= 1 && std::abs(p.g - p.b) <= 1)
                    ++grey;
                if (std::abs(p.r - 255) <= kTolerance)
                {
                    ++full;
                    EXPECT_NEAR(p.g, 128, kTolerance);
                    EXPECT_NEAR(p.b, 64, kTolerance);
                }
                // Coloured pixels keep the colour's ratios; with the outline they are the
                // glyph's inside, of high coverage. The game program's framing resamples the
                // picture and mixes an edge's grey with its neighbours: there the library's
                // exact picture shows it.
                const bool coloured = std::abs(2 * p.g - p.r) <= 4 && std::abs(4 * p.b - p.r) <= 8;
                if (outline && Game())
                    continue;
                if (outline)
                    EXPECT_TRUE(std::abs(p.r - p.g) <= 1 || (coloured && p.r > 150)) << p.r << " " << p.g << " " << p.b;
                else
                    EXPECT_TRUE(coloured) << p.r << " " << p.g << " " << p.b;
            }
        EXPECT_GT(full, 100) << "the stems, at full coverage";
        EXPECT_GT(lit, full);
        if (outline)
            EXPECT_GT(grey, 20) << "the outline's grey edge";
        else
            EXPECT_EQ(grey, 0) << "coverage times the colour, never grey";
    }
    // The left stem, a quarter into the glyph box, at mid height.
    ExpectRgb(Scene(box.u1 - (box.u1 - box.u0) * 0.12f, (box.v0 + box.v1) / 2), {255, 128, 64}, "a stem");
}

// A quad GUI object: texture times (tint rgb, tint alpha times alpha), blended; with the
// cut-out, texels above the threshold are opaque times the tint, the others vanish.
TEST_P(TextAndGUIPixels, AGuiQuadIsTintedFadedAndCutOut)
{
    TempDirectory dir;
    const auto png = dir.Path() / "half.png";
    // 2 x 1: the left texel opaque, the right a quarter opaque.
    WritePng(png, 2, 1, {200, 100, 50, 255, 200, 100, 50, 64});
    Texture image;
    image.Load(png.string());
    image.PostLoad(nullptr);
    ASSERT_NE(image.GetID(), 0u);
    glBindTexture(GL_TEXTURE_2D, image.GetID());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // Half the picture each way, centred.
    GameObject* panel = host.Object("Panel", Vec3(0, 0, 0), Vec3(0, 0, 0), Vec3(0.5f, 0.5f, 1));
    GUIObject* gui = host.Add<GUIObject>(panel);
    gui->SetTexture(&image);
    gui->SetTint(Vec4(0.5f, 1, 1, 1));
    gui->SetAlpha(0.5f);
    Frame();
    if (HasFatalFailure())
        return;
    // The quad flips its texture: the picture's left quarter shows the right texel.
    const float a = 0.5f; // tint alpha times alpha
    const Rgb opaque{Byte(200 / 255.0f * 0.5f * a), Byte(100 / 255.0f * a), Byte(50 / 255.0f * a)};
    const float faint = a * 64 / 255.0f;
    const Rgb thin{Byte(200 / 255.0f * 0.5f * faint), Byte(100 / 255.0f * faint), Byte(50 / 255.0f * faint)};
    ExpectRgb(Scene(0.65f, 0.5f), opaque, "the opaque texel");
    ExpectRgb(Scene(0.35f, 0.5f), thin, "the faint texel");
    ExpectRgb(Scene(0.15f, 0.5f), {0, 0, 0}, "outside the quad");
    ExpectRgb(Scene(0.5f, 0.85f), {0, 0, 0}, "above it");

    gui->SetCutout(true);
    gui->SetCutoutValue(0.5f);
    Frame();
    if (HasFatalFailure())
        return;
    ExpectRgb(Scene(0.65f, 0.5f), opaque, "above the threshold: opaque times the tint");
    ExpectRgb(Scene(0.35f, 0.5f), {0, 0, 0}, "below it: gone");

    // Text with the is-font flag and a font replaces the quad; hidden, nothing is drawn.
    gui->SetCutout(false);
    gui->SetIsFont(true);
    gui->SetFont(&font);
    gui->SetText("");
    Frame();
    if (HasFatalFailure())
        return;
    ExpectRgb(Scene(0.65f, 0.5f), {0, 0, 0}, "a text object draws its text, not its quad");
    gui->SetIsFont(false);
    host.graphics->HideGUI();
    Frame();
    if (HasFatalFailure())
        return;
    ExpectRgb(Scene(0.65f, 0.5f), {0, 0, 0}, "hidden");
}

INSTANTIATE_TEST_SUITE_P(Builds, TextAndGUIPixels, testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         BuildKindName);
