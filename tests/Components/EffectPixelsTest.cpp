// Trails and lines as the camera's effects pass draws them, read from the camera's own
// picture (main buffer image 0) over a black, empty scene.
#include "Components/Camera.h"
#include "Components/LineRenderer.h"
#include "Components/TrailRenderer.h"
#include "Components/Transform.h"
#include "System/Graphics/Texture.h"

#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"
#include "Support/SceneHost.h"
#include "Support/TempDirectory.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
constexpr int kWidth = 160, kHeight = 120;

struct Rgba8
{
    int r, g, b, a;
};

class EffectPixels : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!host.Begin())
            FAIL() << "no display";
        host.graphics->SetResolution(Vec2(kWidth, kHeight));
        host.graphics->SetEditorCamViewport(Vec2(0, 0), Vec2(kWidth, kHeight));
        camera = host.CameraAt("Eye", Vec3(0, 0, 0));
    }

    void Picture()
    {
        host.engine->GetSystemEventManager().Update();
        host.graphics->EditorUpdate(0);
        host.graphics->ClearBackground();
        host.graphics->Render();
        m_pixels = ReadPixels(GL_TEXTURE_2D, camera->GetColourBuffer(0), GL_TEXTURE_2D, 0);
    }
    Rgba8 At(int x, int y) const
    {
        const std::size_t i = static_cast<std::size_t>((y * kWidth + x) * 4);
        return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2], m_pixels[i + 3]};
    }
    // The rows of the middle column with any green, bottom first.
    std::vector<int> GreenRows() const
    {
        std::vector<int> rows;
        for (int y = 0; y < kHeight; ++y)
            if (At(kWidth / 2, y).g > 0)
                rows.push_back(y);
        return rows;
    }
    int Lit() const
    {
        int lit = 0;
        for (std::size_t i = 0; i < m_pixels.size(); i += 4)
            lit += m_pixels[i] + m_pixels[i + 1] + m_pixels[i + 2] > 0;
        return lit;
    }
    static void MoveTo(GameObject* object, const Vec3& position)
    {
        SceneHost::TransformOf(object).SetLocalPosition(position);
        SceneHost::TransformOf(object).ForceUpdate();
    }

    SceneHost host;
    Camera* camera = nullptr;
    std::vector<unsigned char> m_pixels;
};

// What the particle draw leaves in the default vertex array: attributes 2 to 4 per instance.
void LeaveInstancedState(GLuint buffer)
{
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (GLuint i = 2; i <= 4; ++i)
    {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
        glVertexAttribDivisor(i, 1);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

TEST_F(EffectPixels, ATrailAfterInstancedStateKeepsItsFadeAndItsTextureAlongIt)
{
    // Red ramps along the texture's height, green is full: green shows the fade by life,
    // red over green the texture coordinate along the trail.
    TempDirectory folder;
    std::vector<unsigned char> ramp;
    for (int row = 0; row < 8; ++row)
        ramp.insert(ramp.end(), {static_cast<unsigned char>(row * 36), 255, 0, 255});
    WritePng(folder.Path() / "ramp.png", 1, 8, ramp);
    Texture texture(folder.EnginePath() + "\\ramp.png");
    texture.Load(folder.EnginePath() + "\\ramp.png");
    texture.PostLoad(nullptr);
    ASSERT_TRUE(texture.IfLoaded());

    GameObject* object = host.Object("Trail", Vec3(0, -2, 10));
    TrailRenderer* trail = host.Add<TrailRenderer>(object);
    trail->SetWidth(2.0f);
    trail->SetTexture(&texture);
    // One point: nothing to draw.
    trail->UpdateTrail(0.1f);
    Picture();
    EXPECT_EQ(Lit(), 0) << "one point draws nothing";
    EXPECT_TRUE(trail->GetPositions().empty());
    for (int y = -1; y <= 2; ++y)
    {
        MoveTo(object, Vec3(0, static_cast<float>(y), 10));
        trail->UpdateTrail(0.1f);
    }
    ASSERT_EQ(trail->GetPoints().size(), 5u); // lives 0.6 (oldest, y = -2) to 1.0 (y = 2)

    GLuint junk = 0;
    glGenBuffers(1, &junk);
    glBindBuffer(GL_ARRAY_BUFFER, junk);
    const std::vector<float> zeros(64, 0.0f);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(zeros.size() * sizeof(float)), zeros.data(), GL_STATIC_DRAW);
    LeaveInstancedState(junk);
    Picture();
    glDeleteBuffers(1, &junk);

    const std::vector<int> rows = GreenRows();
    ASSERT_GT(rows.size(), 10u) << "the trail is on the picture";
    const int span = rows.back() - rows.front();
    const Rgba8 low = At(kWidth / 2, rows.front() + span / 8);
    const Rgba8 high = At(kWidth / 2, rows.back() - span / 8);
    // The newest end is the brighter one, wherever the view puts it; the fade is from
    // alpha 0.6 to 1.0 over black.
    const Rgba8 newest = high.g > low.g ? high : low, oldest = high.g > low.g ? low : high;
    EXPECT_GT(newest.g - oldest.g, 50) << "faded by life: " << oldest.g << " to " << newest.g;
    EXPECT_NEAR(oldest.g, 0.65 * 255, 20);
    EXPECT_NEAR(newest.g, 0.95 * 255, 20);
    // Per-vertex texture coordinates: v runs from 0 to 0.8 along the strip, so the ramp's
    // red changes along it. Per instance, every vertex would read the first one's.
    const double oldRed = double(oldest.r) / oldest.g, newRed = double(newest.r) / newest.g;
    EXPECT_GT(std::abs(newRed - oldRed), 0.3) << oldRed << " against " << newRed;

    // The pass leaves no vertex array or buffer bound.
    GLint binding = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    EXPECT_NE(trail->GetVertexArray(), 0u) << "made on the GL thread";
}

TEST_F(EffectPixels, ALineIsAWhiteBandTimesItsTintAcrossThePicture)
{
    GameObject* object = host.Object("Line", Vec3(-3, 0, 10));
    LineRenderer* line = host.Add<LineRenderer>(object);
    line->SetWorldMode(false);
    line->SetEndPoint(Vec3(6, 0, 0));
    line->SetWidth(1.0f);
    line->SetTint(Vec4(0.0f, 1.0f, 0.5f, 1.0f));
    LeaveInstancedState(0);
    Picture();

    const Rgba8 centre = At(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(centre.r, 0, 2);
    EXPECT_NEAR(centre.g, 255, 2) << "the white texture times the tint";
    EXPECT_NEAR(centre.b, 128, 2);
    const std::vector<int> rows = GreenRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_LT(rows.size(), static_cast<std::size_t>(kHeight / 3)) << "a band one unit wide";
    EXPECT_EQ(rows.back() - rows.front() + 1, static_cast<int>(rows.size())) << "in one piece";
    EXPECT_EQ(At(kWidth / 2, kHeight - 2).g, 0) << "above the band";

    // Half the tint's alpha over black.
    line->SetTint(Vec4(0.0f, 1.0f, 0.5f, 0.5f));
    Picture();
    EXPECT_NEAR(At(kWidth / 2, kHeight / 2).g, 128, 3);

    // The end at the object: no band.
    line->SetEndPoint(Vec3(0, 0, 0));
    Picture();
    EXPECT_EQ(Lit(), 0);
}
}
