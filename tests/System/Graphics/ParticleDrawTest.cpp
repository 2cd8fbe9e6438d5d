// Particles drawn by a real engine's effects pass, read back from the camera's main buffer.
#include "Components/Camera.h"
#include "Components/ParticleEmitter.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ParticleSystem.h"
#include "System/Graphics/Texture.h"

#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"
#include "Support/SceneHost.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Largest difference allowed in a channel, in steps of the 0 to 255 range, to leave room for
// rounding in the blending and the buffer.
constexpr int kTolerance = 3;

struct Rgb
{
    int r, g, b;
};

// Each test goes through the same order: Puff makes emitters, Update fills and merges the lists,
// Frame renders and copies the pixels, and At picks one out. At before the first Frame would index
// an empty vector.
class ParticleDraws : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!host.Begin())
            FAIL() << "no display";
        // The camera stands at the origin and looks along +z, so a particle's z is also its depth
        // in the view.
        camera = host.CameraAt("Eye", Vec3(0, 0, 0));
        particles = host.factory->GetParticleSystem();
    }

    // One particle of the given colour and size at position, listed for the cameras.
    ParticleEmitter* Puff(const Vec3& position, const Vec4& colour, bool additive, float size = 3.0f)
    {
        ParticleEmitter* emitter = host.Add<ParticleEmitter>(host.Object("Puff", position));
        emitter->SetEmitterType(static_cast<ParticleEmitter::EMITTER_TYPE>(9)); // at the origin
        emitter->SetVelocityMin(Vec3(0, 0, 0));
        emitter->SetVelocityMax(Vec3(0, 0, 0));
        emitter->SetColor(colour);
        emitter->SetSize(size);
        emitter->SetAdditiveBlending(additive);
        // A pool of one, so that a puff is a single quad and the pixel under it shows one layer of
        // its colour, however many births the rate asks for.
        emitter->SetMaxParticles(1);
        return emitter;
    }
    // Births, lists and merges, as the frame's update does.
    void Update(const std::vector<ParticleEmitter*>& emitters)
    {
        for (ParticleEmitter* emitter : emitters)
        {
            // Births come after the listing, so the first update creates the particle without
            // listing it. The second, with no time passing, lists it unmoved and no older.
            emitter->Update(0.1f);
            emitter->Update(0.0f);
        }
        particles->PushParticles();
    }
    void Frame()
    {
        host.engine->GetSystemEventManager().Update();
        host.graphics->EditorUpdate(0);
        host.graphics->ClearBackground();
        host.graphics->Render();
        m_size = camera->GetMainBufferSize();
        m_pixels = ReadPixels(GL_TEXTURE_2D, camera->GetColourBuffer(0), GL_TEXTURE_2D, 0);
        // Takes a pending error flag off, so that a later check does not report one left by the
        // frame.
        glGetError();
    }
    // The main buffer's pixel where a point of the view's x-y plane at depth z lands.
    Rgb At(float x, float y, float z) const
    {
        // Projects with a vertical field of view of 45 degrees: tan(22.5°) is about 0.414, so at z
        // 20 the view reaches 8.28 up and down. x is divided by the aspect ratio as well. Nothing
        // is clamped, so the point has to lie inside the view.
        const float t = std::tan(45 * 0.5f * 3.1415927f / 180);
        const float u = 0.5f + 0.5f * x / (z * t * (m_size.x / m_size.y)), v = 0.5f + 0.5f * y / (z * t);
        const int px = static_cast<int>(u * m_size.x), py = static_cast<int>(v * m_size.y);
        // Rows follow one another with four bytes a pixel, of which the alpha is ignored.
        const std::size_t i = static_cast<std::size_t>((py * static_cast<int>(m_size.x) + px) * 4);
        return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2]};
    }
    static void Expect(const Rgb& actual, const Rgb& expected, const std::string& what)
    {
        EXPECT_NEAR(actual.r, expected.r, kTolerance) << what;
        EXPECT_NEAR(actual.g, expected.g, kTolerance) << what;
        EXPECT_NEAR(actual.b, expected.b, kTolerance) << what;
    }

    SceneHost host;
    Camera* camera = nullptr;
    ParticleSystem* particles = nullptr;
    Vec2 m_size;
    std::vector<unsigned char> m_pixels;
};

TEST_F(ParticleDraws, AdditiveParticlesAddUpAndAlphaOnesCoverBackToFront)
{
    // Red behind green at the left, the same pair additive at the right.
    ParticleEmitter* redAlpha = Puff(Vec3(-3, 0, 22), Vec4(1, 0, 0, 0.5f), false);
    // The red puff's centre, at depth 22, appears at x = -3 * 20 / 22 = -2.73 on this plane. The
    // shift of 0.27 is small against a size of 3, so both cover the sampled point.
    ParticleEmitter* greenAlpha = Puff(Vec3(-3, 0, 20), Vec4(0, 1, 0, 0.5f), false);
    ParticleEmitter* redAdd = Puff(Vec3(3, 0, 22), Vec4(1, 0, 0, 0.5f), true);
    ParticleEmitter* greenAdd = Puff(Vec3(3, 0, 20), Vec4(0, 1, 0, 0.5f), true);
    Update({redAlpha, greenAlpha, redAdd, greenAdd});
    Frame();
    Expect(At(0, 8, 20), {0, 0, 0}, "nothing drawn");
    // Green over (red over black): red 0.25, green 0.5.
    Expect(At(-3, 0, 20), {64, 128, 0}, "alpha-blended, back to front");
    // One and one: each colour added whole, whatever its alpha.
    Expect(At(3, 0, 20), {255, 255, 0}, "additive");
}

TEST_F(ParticleDraws, TenTexturesTakeTwoInstancedDrawsEachWithItsOwnParticles)
{
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<ParticleEmitter*> emitters;
    std::vector<Rgb> colours;
    for (int i = 0; i < 10; ++i)
    {
        // Red rises by 20 and green falls by 15 from one texture to the next, and blue alternates,
        // so a particle drawn with its neighbour's texture is far outside the tolerance.
        const Rgba rgba = {static_cast<unsigned char>(20 * i + 40), static_cast<unsigned char>(200 - 15 * i),
                           static_cast<unsigned char>(i % 2 ? 230 : 30), 255};
        colours.push_back({rgba[0], rgba[1], rgba[2]});
        const std::string path = (host.Work() / ("t" + std::to_string(i) + ".png")).string();
        WriteSolidPng(path, 4, 4, rgba);
        textures.push_back(std::make_unique<Texture>());
        textures.back()->Load(path);
        textures.back()->PostLoad(host.engine->GetGraphics()->GetResourceManager());
        ASSERT_NE(textures.back()->GetID(), 0u);
        // White at full alpha leaves the texture's colour unchanged. Centres are 2 apart and the
        // size is 1.2, so no puff reaches the next.
        ParticleEmitter* emitter = Puff(Vec3(2.0f * i - 9, 0, 30), Vec4(1, 1, 1, 1), false, 1.2f);
        emitter->SetTexture(textures.back().get());
        emitters.push_back(emitter);
    }
    Update(emitters);
    // The counter runs on from frame to frame, so the test takes the difference.
    const unsigned draws = particles->GetDrawCount();
    Frame();
    EXPECT_EQ(particles->GetDrawCount() - draws, 2u);
    for (int i = 0; i < 10; ++i)
        Expect(At(2.0f * i - 9, 0, 30), colours[static_cast<std::size_t>(i)], "particle " + std::to_string(i));
    for (auto& texture : textures)
        texture->Unload();
}

TEST_F(ParticleDraws, EntriesOfEmittersResizedReloadedOrGoneSinceThePushAreNotDrawn)
{
    ParticleEmitter* kept = Puff(Vec3(-6, 0, 20), Vec4(1, 1, 1, 1), true);
    ParticleEmitter* resized = Puff(Vec3(-2, 0, 20), Vec4(1, 1, 1, 1), true);
    ParticleEmitter* reloaded = Puff(Vec3(2, 0, 20), Vec4(1, 1, 1, 1), true);
    ParticleEmitter* removed = Puff(Vec3(6, 0, 20), Vec4(1, 1, 1, 1), true);
    // From here on the merged lists hold entries pointing into the emitters' own particle storage.
    // The calls below resize, reload or remove three of the owners, which leaves those entries out
    // of date.
    Update({kept, resized, reloaded, removed});
    // Scripts between the push and the draw.
    resized->SetMaxParticles(4000);
    reloaded->Deserialize(reloaded->Serialize());
    removed->GetOwner()->RemoveComponent<ParticleEmitter>();
    host.factory->DestroyUpdate();
    // Update is not called again, so the frame has to sort out the old entries by itself. The
    // untouched emitter shows that the rest of the list is still drawn.
    Frame();
    Expect(At(-6, 0, 20), {255, 255, 255}, "kept");
    for (float x : {-2.0f, 2.0f, 6.0f})
        Expect(At(x, 0, 20), {0, 0, 0}, "dropped at x " + std::to_string(x));
}

TEST_F(ParticleDraws, TheDrawsLeaveTheCallersVertexArrayAndAttributesAlone)
{
    ParticleEmitter* emitter = Puff(Vec3(0, 0, 20), Vec4(1, 1, 1, 1), true);
    Update({emitter});
    GLuint mine = 0;
    glGenVertexArrays(1, &mine);
    glBindVertexArray(mine);
    // Divisors belong to the bound vertex array. Instanced drawing needs them above zero, so one
    // left behind in this array would show in the loop at the end.
    for (GLuint a = 0; a < 5; ++a)
        glVertexAttribDivisor(a, 0);
    // A unit other than the default, so that simply going back to unit 0 after drawing would be
    // caught.
    glActiveTexture(GL_TEXTURE3);
    ShaderProgram& program = host.graphics->GetParticleShader();
    program.EnableShader();
    const unsigned draws = particles->GetDrawCount();
    particles->RenderParticleVFX(camera->GetComponentID(), program);
    // Proves that something was drawn; without a draw the state checks below would pass for
    // nothing.
    EXPECT_EQ(particles->GetDrawCount() - draws, 1u);
    GLint bound = 0, unit = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &bound);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(static_cast<GLuint>(bound), mine);
    EXPECT_EQ(unit, GL_TEXTURE3);
    for (GLuint a = 0; a < 5; ++a)
    {
        GLint divisor = -1, enabled = -1;
        glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
        glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(divisor, 0) << a;
        EXPECT_EQ(enabled, 0) << a;
    }
    // Unbound before it is deleted, and unit 0 is made active again for whatever runs next.
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &mine);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
}
