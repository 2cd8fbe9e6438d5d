// The forward, effect and screen programs against their formulas, computed here: their
// vertex stages over chosen vertices, their fragment stages over float images.
#include "System/Graphics/BuiltinShaders.h"
#include "System/Graphics/Graphics.h"

#include "Support/GlContext.h"
#include "Support/ProgramHarness.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
const std::string& VertexText(BuiltinProgram program)
{
    return GetBuiltinProgramSource(program).vertex;
}

// A captured output of up to four floats, the missing ones 0.
glm::vec4 V4(const std::vector<float>& f)
{
    glm::vec4 v(0.0f);
    // Floats after the fourth are ignored. The zeros let an output of two or three floats be
    // compared with a four-part vector.
    for (std::size_t i = 0; i < f.size() && i < 4; ++i)
        v[static_cast<int>(i)] = f[i];
    return v;
}

// The same curve as the shading language's smoothstep. The edges may run downwards, as Forward
// uses them, but must differ, since their distance is the divisor. SmoothStep(0.5, 2, 0.7) has t =
// 0.133 and gives about 0.049.
float SmoothStep(float e0, float e1, float x)
{
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// gtest builds a new fixture for each test, so the textures and the Graphics object are not shared
// between tests. Both members are constructed before SetUp checks for the context.
class ScreenPrograms : public testing::Test
{
protected:
    void SetUp() override { ASSERT_GL_CONTEXT(); }

    static ShaderProgram& Use(BuiltinProgram program) { return UseEngineProgram(program); }

    Textures m_textures;
    Graphics m_graphics;
};

// Draws with whichever program is current, so Use and the uniforms come first. Four vertices make
// two triangles, the second sharing the edge between vertices 1 and 2; for a rectangle the corners
// must therefore be listed in a Z and not around the edge.
void Strip(const VertexInputs& inputs, int vertices = 4)
{
    inputs.Bind();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, vertices);
    glBindVertexArray(0);
}
}

TEST_F(ScreenPrograms, PresentCorrectsGammaAndMirrorsOnRequest)
{
    // Chosen to have plain square roots: at gamma 2 the first shows as (0.5, 0.707, 1) and the
    // second as (0.2, 0.3, 0.4). The alphas are below 1 to show that the program writes 1 and not
    // the image's alpha.
    const std::vector<glm::vec4> texels = {{0.25f, 0.5f, 1.0f, 0.3f}, {0.04f, 0.09f, 0.16f, 0.9f}};
    const GLuint image = m_textures.Rgba(2, 1, texels);
    FloatTarget target(2, 1);
    for (int flip : {0, 1})
    {
        target.Begin();
        ShaderProgram& present = Use(BuiltinProgram::Present);
        present.SetInt("flip", flip);
        present.SetInt("image", 0);
        present.SetFloat("gamma", 2.0f);
        BindTexture(0, image);
        m_graphics.RenderQuad();
        for (int x = 0; x < 2; ++x)
        {
            // Flipped, pixel 0 takes texel 1 and pixel 1 takes texel 0.
            const glm::vec4 s = texels[flip ? 1 - x : x];
            EXPECT_TRUE(Near(target.Pixel(0, x, 0), glm::vec4(glm::sqrt(glm::vec3(s)), 1.0f), 1e-6f))
                << "flip " << flip << " pixel " << x;
        }
    }
}

TEST_F(ScreenPrograms, CopyTakesTheImageAsItIsAlphaIncluded)
{
    // Values above 1 and below 0 would show clamping, and the all-zero texel would show a discard
    // or blending, because the target is cleared to 3. Nothing is computed on the way, so the
    // check allows no tolerance.
    const std::vector<glm::vec4> texels = {{0.1f, 0.2f, 0.3f, 0.4f}, {5, 6, 7, 8}, {0, 0, 0, 0}, {-1, 0.5f, 2, 1}};
    const GLuint image = m_textures.Rgba(2, 2, texels);
    FloatTarget target(2, 2);
    target.Begin(glm::vec4(3.0f));
    Use(BuiltinProgram::Copy).SetInt("image", 0);
    BindTexture(0, image);
    m_graphics.RenderQuad();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Near(target.Pixel(0, i % 2, i / 2), texels[i], 0.0f)) << i;
}

TEST_F(ScreenPrograms, SkyLiesAtTheFarPlaneAndBlendsItsTwoCubeMaps)
{
    const glm::mat4 projection = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 100.0f);
    const glm::mat4 view = glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(0, 1, 0));
    VertexCapture capture(VertexText(BuiltinProgram::Sky), {{"gl_Position", 4}, {"Direction", 3}});
    glUseProgram(capture.Program());
    SetUniform(capture.Program(), "projection", projection);
    SetUniform(capture.Program(), "view", view);
    // All three lie in front of the turned camera: their w values come out near 1.10, 0.66 and
    // 1.01.
    const std::vector<float> corners = {0.5f, -0.5f, -1.0f, -1, 1, -1, 0.2f, 0.3f, -1};
    VertexInputs points;
    points.Floats(0, 3, corners);
    const auto out = capture.Run(points, GL_POINTS, 3);
    for (int i = 0; i < 3; ++i)
    {
        const glm::vec3 a(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
        // The clip z is replaced by w, so the division gives 1, the far plane, wherever the corner
        // lies. The direction leaves out the view matrix, so the cube map is looked up in world
        // axes.
        const glm::vec4 p = projection * view * glm::vec4(a, 1.0f);
        EXPECT_TRUE(Near(V4(out[i][0]), glm::vec4(p.x, p.y, p.w, p.w), 1e-5f)) << "depth 1 after the division";
        EXPECT_TRUE(Near(V4(out[i][1]), glm::vec4(a, 0.0f), 0.0f)) << "the direction is the corner";
    }

    // Drawn with less-or-equal: it fills what still holds depth 1, nothing nearer.
    const glm::vec4 a(0.8f, 0.4f, 0.2f, 1.0f), b(0.0f, 0.4f, 1.0f, 0.5f);
    const GLuint first = m_textures.Cube(a), second = m_textures.Cube(b);
    VertexInputs cube;
    std::vector<float> box;
    for (int face = 0; face < 6; ++face)
    {
        // Two triangles on each face of the unit cube.
        const int axis = face / 2;
        const float side = face % 2 ? 1.0f : -1.0f;
        const float q[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : q)
        {
            float v[3];
            v[axis] = side;
            v[(axis + 1) % 3] = c[0];
            v[(axis + 2) % 3] = c[1];
            box.insert(box.end(), v, v + 3);
        }
    }
    cube.Floats(0, 3, box);
    FloatTarget target(4, 4);
    // The sky's depth is 1. Against a buffer cleared to 1 it passes less-or-equal; against 0.5 it
    // fails and the black clear colour stays.
    for (float cleared : {1.0f, 0.5f})
    {
        target.Begin(glm::vec4(0.0f), cleared);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        ShaderProgram& sky = Use(BuiltinProgram::Sky);
        SetUniform(sky(), "projection", projection);
        SetUniform(sky(), "view", view);
        sky.SetInt("skybox", 0);
        sky.SetInt("skybox2", 1);
        sky.SetFloat("weight", 0.25f);
        sky.SetVec3("tint", Vec3(1.0f, 0.5f, 2.0f));
        BindTexture(0, first, true);
        BindTexture(1, second, true);
        cube.Bind();
        glDrawArrays(GL_TRIANGLES, 0, 36);
        glBindVertexArray(0);
        // Depth state belongs to the context and outlasts this draw, so it is put back before the
        // next target is drawn.
        glDepthFunc(GL_LESS);
        glDisable(GL_DEPTH_TEST);
        // A weight of 0.25 takes a quarter of the second map: (0.6, 0.4, 0.4, 0.875). The tint,
        // which leaves alpha alone, makes that (0.6, 0.2, 0.8, 0.875).
        const glm::vec4 expected =
            cleared == 1.0f ? glm::mix(a, b, 0.25f) * glm::vec4(1.0f, 0.5f, 2.0f, 1.0f) : glm::vec4(0.0f);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_TRUE(Near(target.Pixel(0, x, y), expected, 1e-6f)) << "depth cleared to " << cleared;
    }
}

TEST_F(ScreenPrograms, TextDrawsCoverageTintedOrAsAnOutlineBand)
{
    // Glyph coverage in the red channel, one texel per case.
    const std::vector<float> coverage = {0.95f, 0.5f, 0.005f, 0.9f, 0.01f, 0.7f};
    const int n = static_cast<int>(coverage.size());
    const GLuint glyph = m_textures.Red(n, 1, coverage);
    const glm::vec4 colour(0.2f, 0.4f, 0.8f, 0.5f);
    VertexInputs quad;
    // Each vertex packs its position in the first two floats and its texture coordinates in the
    // last two.
    quad.Floats(0, 4, {-1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, 1, 1, 1});
    FloatTarget target(n, 1);
    // The outlined pass comes last because the check after the loop reads the image it leaves in
    // the target.
    for (bool outline : {false, true})
    {
        target.Begin();
        ShaderProgram& text = Use(BuiltinProgram::Text);
        SetUniform(text(), "model", glm::mat4(1.0f));
        SetUniform(text(), "proj", glm::mat4(1.0f));
        SetUniform(text(), "view", glm::mat4(1.0f));
        text.SetBool("outline", outline);
        text.SetVec4("color", Vec4(colour.r, colour.g, colour.b, colour.a));
        text.SetInt("tex", 0);
        BindTexture(0, glyph);
        Strip(quad);
        for (int i = 0; i < n; ++i)
        {
            const float c = coverage[i];
            // The band includes both its ends, which is why 0.01 and 0.9 are among the cases.
            // Outside it the outline setting changes nothing: 0.95 is drawn as (0.2, 0.4, 0.8,
            // 0.475) either way. Inside it the tint is ignored, and 0.7 gives an opaque grey of
            // about 0.049.
            const glm::vec4 expected = outline && c >= 0.01f && c <= 0.9f
                                           ? glm::vec4(glm::vec3(SmoothStep(0.5f, 2.0f, c)), 1.0f)
                                           : glm::vec4(1.0f, 1.0f, 1.0f, c) * colour;
            EXPECT_TRUE(Near(target.Pixel(0, i, 0), expected, 1e-6f)) << "coverage " << c << " outline " << outline;
        }
    }
    // Coverage 0.5 in the band is opaque black.
    EXPECT_TRUE(Near(target.Pixel(0, 1, 0), glm::vec4(0, 0, 0, 1), 0.0f));

    VertexCapture capture(VertexText(BuiltinProgram::Text), {{"gl_Position", 4}, {"TexCoords", 2}});
    glUseProgram(capture.Program());
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(3, 4, 0));
    const glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(0.5f, 2.0f, 1.0f));
    const glm::mat4 proj = glm::ortho(0.0f, 800.0f, 0.0f, 600.0f);
    SetUniform(capture.Program(), "model", model);
    SetUniform(capture.Program(), "view", view);
    SetUniform(capture.Program(), "proj", proj);
    VertexInputs vertex;
    vertex.Floats(0, 4, {10, 20, 0.25f, 0.75f});
    const auto out = capture.Run(vertex, GL_POINTS, 1);
    // The order of the matrices shows in the numbers: the model moves (10, 20) to (13, 24), the
    // view scales that to (6.5, 48), and the projection gives (-0.98375, -0.84). Scaling first
    // would have given (8, 44) before the projection.
    EXPECT_TRUE(Near(V4(out[0][0]), proj * view * model * glm::vec4(10, 20, 0, 1), 1e-6f));
    EXPECT_TRUE(Near(V4(out[0][1]), glm::vec4(0.25f, 0.75f, 0, 0), 0.0f));
}

TEST_F(ScreenPrograms, UICutsByAlphaAndMirrorsTheImage)
{
    const std::vector<glm::vec4> texels = {{1, 0, 0, 0.2f}, {0, 1, 0, 0.9f}};
    const GLuint image = m_textures.Rgba(2, 1, texels);
    const glm::vec4 tint(1.0f, 0.5f, 0.5f, 0.8f);
    const float alpha = 0.5f;
    FloatTarget target(2, 1);
    for (bool cut : {false, true})
    {
        // Clearing to 5 tells a pixel written as 0 from one left untouched. A pixel cut away is
        // expected to be 0, so the program has to write it and not discard it.
        target.Begin(glm::vec4(5.0f));
        ShaderProgram& ui = Use(BuiltinProgram::UI);
        // Spread over the whole target: half of a 2 x 2 viewport at scale 1 is the unit square.
        ui.SetVec2("viewportSize", Vec2(2, 2));
        ui.SetVec3("translation", Vec3(0, 0, 0));
        ui.SetVec3("scale", Vec3(1, 1, 1));
        SetUniform(ui(), "rotation", glm::mat3(1.0f));
        SetUniform(ui(), "proj", glm::mat4(1.0f));
        ui.SetInt("image", 0);
        ui.SetFloat("alpha", alpha);
        ui.SetVec4("tint", Vec4(tint.r, tint.g, tint.b, tint.a));
        ui.SetBool("alphaCut", cut);
        ui.SetFloat("alphaVal", 0.5f);
        BindTexture(0, image);
        m_graphics.RenderQuad();
        // The separate alpha multiplies only the tint's alpha: 0.8 * 0.5 = 0.4.
        const glm::vec4 colour(glm::vec3(tint), tint.a * alpha);
        for (int x = 0; x < 2; ++x)
        {
            const glm::vec4 s = texels[1 - x]; // u becomes 1 - u
            // Pixel 0 takes the texel with alpha 0.9. Uncut it gives (0, 0.5, 0, 0.36); cut it
            // passes the 0.5 limit, its own alpha counts as 1 and the result is (0, 0.5, 0, 0.4).
            // Pixel 1 has alpha 0.2: uncut it gives (1, 0, 0, 0.08), and cut it gives 0.
            const glm::vec4 expected =
                cut ? (s.a > 0.5f ? glm::vec4(glm::vec3(s), 1.0f) * colour : glm::vec4(0.0f)) : s * colour;
            EXPECT_TRUE(Near(target.Pixel(0, x, 0), expected, 1e-6f)) << "cut " << cut << " pixel " << x;
        }
    }

    VertexCapture capture(VertexText(BuiltinProgram::UI), {{"gl_Position", 4}, {"TexCoords", 2}});
    glUseProgram(capture.Program());
    const glm::vec2 viewport(800, 600);
    const glm::vec3 translation(0.5f, -0.25f, 0.1f), scale(0.2f, 0.1f, 3.0f);
    const float r = 30.0f * 3.1415927f / 180.0f;
    // Rows (cos, -sin, 0), (sin, cos, 0), (0, 0, 1); glm takes columns.
    const glm::mat3 rotation(std::cos(r), std::sin(r), 0, -std::sin(r), std::cos(r), 0, 0, 0, 1);
    const glm::mat4 proj = glm::ortho(-400.0f, 400.0f, -300.0f, 300.0f, -1.0f, 1.0f);
    SetUniform(capture.Program(), "viewportSize", viewport);
    SetUniform(capture.Program(), "translation", translation);
    SetUniform(capture.Program(), "scale", scale);
    SetUniform(capture.Program(), "rotation", rotation);
    SetUniform(capture.Program(), "proj", proj);
    VertexInputs corner;
    corner.Floats(0, 3, {1, -1, 0}).Floats(1, 2, {1, 0});
    const auto out = capture.Run(corner, GL_POINTS, 1);
    // Translation and scale are fractions of half the viewport: (0.5, -0.25) of 800 x 600 is (200,
    // -75), and (0.2, 0.1) is (80, 30). The depth of the translation is passed on unscaled.
    const glm::vec3 t(translation.x / 2 * viewport.x, translation.y / 2 * viewport.y, translation.z);
    const glm::vec3 s(scale.x / 2 * viewport.x, scale.y / 2 * viewport.y, 1.0f);
    // Scale, then turn, then move. The corner becomes (80, -30), the 30 degree turn makes it about
    // (84.3, 14.0), and the translation (284.3, -61.0), which the projection maps to about (0.711,
    // -0.203). Its z is 0, so the third scale factor has no part in this result.
    EXPECT_TRUE(Near(V4(out[0][0]), proj * glm::vec4(t + rotation * (s * glm::vec3(1, -1, 0)), 1.0f), 1e-5f));
    EXPECT_TRUE(Near(V4(out[0][1]), glm::vec4(0, 0, 0, 0), 0.0f)) << "u mirrored";
}

TEST_F(ScreenPrograms, PrimitiveDrawsItsPositionsInOneFlatColour)
{
    VertexCapture capture(VertexText(BuiltinProgram::Primitive), {{"gl_Position", 4}});
    glUseProgram(capture.Program());
    const glm::mat4 projection = glm::perspective(1.0f, 1.5f, 0.1f, 50.0f);
    const glm::mat4 view = glm::lookAt(glm::vec3(1, 2, 3), glm::vec3(0), glm::vec3(0, 1, 0));
    SetUniform(capture.Program(), "projection", projection);
    SetUniform(capture.Program(), "view", view);
    VertexInputs points;
    points.Floats(0, 3, {0.5f, -1, 2});
    // There is no model matrix here: positions are taken as world positions.
    EXPECT_TRUE(Near(V4(capture.Run(points, GL_POINTS, 1)[0][0]), projection * view * glm::vec4(0.5f, -1, 2, 1), 1e-5f));

    FloatTarget target(2, 2);
    target.Begin();
    ShaderProgram& primitive = Use(BuiltinProgram::Primitive);
    // With identity matrices the positions are already clip coordinates, so the strip from -1 to 1
    // fills the target.
    SetUniform(primitive(), "projection", glm::mat4(1.0f));
    SetUniform(primitive(), "view", glm::mat4(1.0f));
    primitive.SetVec3("colour", Vec3(0.25f, 0.5f, 0.75f));
    VertexInputs quad;
    quad.Floats(0, 3, {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0});
    Strip(quad);
    EXPECT_TRUE(Near(target.Pixel(0, 1, 1), glm::vec4(0.25f, 0.5f, 0.75f, 1.0f), 0.0f));
}

TEST_F(ScreenPrograms, LineWidensAcrossTheViewAndTintsItsTexture)
{
    VertexCapture capture(VertexText(BuiltinProgram::Line), {{"gl_Position", 4}, {"WorldPos", 3}, {"TexCoord", 2}});
    glUseProgram(capture.Program());
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 10), glm::vec3(0), glm::vec3(0, 1, 0));
    const glm::mat4 proj = glm::perspective(1.0f, 1.0f, 0.1f, 100.0f);
    const glm::vec3 eye(2, 3, 10), direction(1, 0.5f, 0);
    SetUniform(capture.Program(), "view", view);
    SetUniform(capture.Program(), "proj", proj);
    SetUniform(capture.Program(), "view_vec", eye);
    SetUniform(capture.Program(), "line_vec", direction);
    // Each vertex is a position followed by a signed half width. The sign chooses the side of the
    // line, so one point of the line given twice with opposite signs becomes the two edges of a
    // ribbon.
    const std::vector<float> verts = {1, 2, 3, 0.5f, -1, 0, 0, -0.25f};
    VertexInputs points;
    points.Floats(0, 4, verts).Floats(1, 2, {0.1f, 0.2f, 0.9f, 0.8f});
    const auto out = capture.Run(points, GL_POINTS, 2);
    for (int i = 0; i < 2; ++i)
    {
        const glm::vec3 p(verts[4 * i], verts[4 * i + 1], verts[4 * i + 2]);
        // The offset is at right angles to both the line and the sight line from the point to the
        // eye, so the ribbon turns its width to the viewer. The cross product vanishes when the
        // line points straight at the eye, so the points here avoid that.
        const glm::vec3 world = p + glm::normalize(glm::cross(eye - p, direction)) * verts[4 * i + 3];
        EXPECT_TRUE(Near(V4(out[i][1]), glm::vec4(world, 0.0f), 1e-6f));
        EXPECT_TRUE(Near(V4(out[i][0]), proj * view * glm::vec4(world, 1.0f), 1e-5f));
    }

    // A line along x seen from +z, half width 1: the quad covers the target.
    FloatTarget target(2, 2, 2);
    target.Begin();
    ShaderProgram& line = Use(BuiltinProgram::Line);
    SetUniform(line(), "view", glm::mat4(1.0f));
    SetUniform(line(), "proj", glm::mat4(1.0f));
    line.SetVec3("view_vec", Vec3(0, 0, 10));
    line.SetVec3("line_vec", Vec3(1, 0, 0));
    line.SetVec4("tint", Vec4(0.5f, 0.25f, 1.0f, 0.5f));
    line.SetInt("tex", 0);
    BindTexture(0, m_textures.Rgba(1, 1, {glm::vec4(0.8f, 0.4f, 0.2f, 1.0f)}));
    VertexInputs strip;
    // At (-1, 0, 0) the cross product of (1, 0, 10) and (1, 0, 0) is (0, 10, 0), so the offset
    // runs along y. Widths of -1 and 1 then move the two ends to y = -1 and y = 1.
    strip.Floats(0, 4, {-1, 0, 0, -1, -1, 0, 0, 1, 1, 0, 0, -1, 1, 0, 0, 1}).Floats(1, 2, {0, 0, 0, 1, 1, 0, 1, 1});
    Strip(strip);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            // Texture times tint, channel by channel, alpha included: 0.8 * 0.5, 0.4 * 0.25, 0.2 *
            // 1 and 1 * 0.5.
            EXPECT_TRUE(Near(target.Pixel(0, x, y), glm::vec4(0.4f, 0.1f, 0.2f, 0.5f), 1e-6f));
            EXPECT_TRUE(Near(target.Pixel(1, x, y), glm::vec4(target.Centre(x, y), 0.0f, 1.0f), 1e-5f))
                << "the widened position";
        }
}

TEST_F(ScreenPrograms, ParticlesFaceTheCameraTurnedAboutItsAxisAndPickTheirTexture)
{
    // The rotation straight from its formula: R = I + sin(a) W + 2 sin^2(a / 2) W^2, W v = v x f.
    const glm::vec3 right = glm::normalize(glm::vec3(1, 0, 0.5f)), up(0, 1, 0);
    const glm::vec3 f = glm::normalize(glm::cross(up, right));
    // glm takes columns, so this reads as the transpose of the matrix on paper. The assertion
    // below catches a wrong sign or a transposed matrix before the expected values depend on it.
    const glm::mat3 w(glm::vec3(0, -f.z, f.y), glm::vec3(f.z, 0, -f.x), glm::vec3(-f.y, f.x, 0));
    ASSERT_LT(glm::distance(w * glm::vec3(1, 2, 3), glm::cross(glm::vec3(1, 2, 3), f)), 1e-6f);
    const float degrees = 70.0f, size = 3.0f;
    const float a = degrees / 180.0f * 3.14159265358979f;
    // The factor 2 sin^2(a / 2) equals 1 - cos(a), about 0.658 at 70 degrees. As W v is v x f and
    // not f x v, a positive angle turns against the right-hand sense about f.
    const glm::mat3 r = glm::mat3(1.0f) + std::sin(a) * w + 2.0f * std::sin(a / 2) * std::sin(a / 2) * (w * w);

    VertexCapture capture(VertexText(BuiltinProgram::Particle),
                          {{"gl_Position", 4}, {"WorldPos", 3}, {"TexCoord", 2}, {"Colour", 4}});
    glUseProgram(capture.Program());
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 8), glm::vec3(0), up);
    const glm::mat4 proj = glm::perspective(1.0f, 1.0f, 0.1f, 100.0f);
    SetUniform(capture.Program(), "view", view);
    SetUniform(capture.Program(), "proj", proj);
    SetUniform(capture.Program(), "cam_right", right);
    SetUniform(capture.Program(), "cam_up", up);
    VertexInputs instance;
    // The corner and its texture coordinates change with each vertex. The inputs with a trailing 1
    // advance once per instance: the colour, the centre, and a triple of size, angle in degrees
    // and texture index. Both points therefore belong to one particle.
    instance.Floats(0, 3, {0.5f, -0.5f, 0, -0.5f, 0.5f, 0})
        .Floats(1, 2, {1, 0, 0, 1})
        .Floats(2, 4, {0.1f, 0.2f, 0.3f, 0.4f}, 1)
        .Floats(3, 3, {4, 5, 6}, 1)
        .Floats(4, 3, {size, degrees, 2.0f}, 1);
    const auto out = capture.Run(instance, GL_POINTS, 2);
    const glm::vec2 corners[2] = {{0.5f, -0.5f}, {-0.5f, 0.5f}};
    for (int i = 0; i < 2; ++i)
    {
        // The corner is scaled and turned about the particle's own centre and only then moved. At
        // size 3 the corner (0.5, -0.5) lies 1.5 along right and 1.5 against up before the turn.
        const glm::vec3 world =
            glm::vec3(4, 5, 6) + r * (right * corners[i].x * size + up * corners[i].y * size);
        EXPECT_TRUE(Near(V4(out[i][1]), glm::vec4(world, 0), 1e-5f)) << "corner " << i;
        EXPECT_TRUE(Near(V4(out[i][0]), proj * view * glm::vec4(world, 1.0f), 1e-5f));
        EXPECT_TRUE(Near(V4(out[i][3]), glm::vec4(0.1f, 0.2f, 0.3f, 0.4f), 0.0f));
    }

    // Eight particles side by side, one a pixel; each texture is one colour.
    const float indices[8] = {0.5f, 1.0f, 1.99f, 3.5f, 6.99f, 7.0f, 7.5f, 0.0f};
    // The index is cut down to a whole number and not rounded: 1.99 picks texture 1, 6.99 picks 6
    // and 7.5 picks 7.
    const int picked[8] = {0, 1, 1, 3, 6, 7, 7, 0};
    const glm::vec4 tint(0.5f, 1.0f, 1.0f, 0.5f);
    std::vector<float> colours, positions, info;
    for (int i = 0; i < 8; ++i)
    {
        colours.insert(colours.end(), {tint.r, tint.g, tint.b, tint.a});
        // The centres fall on the pixel centres, from -0.875 for the first to 0.875 for the last.
        // A pixel is 0.25 wide and a particle 0.2, so each covers its own pixel's centre and no
        // neighbour's.
        positions.insert(positions.end(), {(i + 0.5f) / 4.0f - 1.0f, 0.0f, 0.0f});
        info.insert(info.end(), {0.2f, 0.0f, indices[i]});
    }
    VertexInputs particles;
    particles.Floats(0, 3, {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f, 0})
        .Floats(1, 2, {0, 0, 1, 0, 0, 1, 1, 1})
        .Floats(2, 4, colours, 1)
        .Floats(3, 3, positions, 1)
        .Floats(4, 3, info, 1);
    FloatTarget target(8, 1, 2);
    target.Begin();
    ShaderProgram& particle = Use(BuiltinProgram::Particle);
    SetUniform(particle(), "view", glm::mat4(1.0f));
    SetUniform(particle(), "proj", glm::mat4(1.0f));
    particle.SetVec3("cam_right", Vec3(1, 0, 0));
    particle.SetVec3("cam_up", Vec3(0, 1, 0));
    glm::vec4 textureColours[8];
    for (int k = 0; k < 8; ++k)
    {
        // Red rises and green falls with the unit, so each texture has its own colour and a wrong
        // pick shows. Unit 3 holds (0.375, 0.625, 0.5, 1).
        textureColours[k] = glm::vec4(k / 8.0f, 1.0f - k / 8.0f, 0.5f, 1.0f);
        particle.SetInt("tex" + std::to_string(k), k);
        BindTexture(k, m_textures.Rgba(1, 1, {textureColours[k]}));
    }
    particles.Bind();
    // Four strip vertices for each of the eight instances.
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, 8);
    glBindVertexArray(0);
    for (int i = 0; i < 8; ++i)
    {
        // The fourth particle, with index 3.5, takes texture 3, and the tint makes it (0.1875,
        // 0.625, 0.5, 0.5).
        EXPECT_TRUE(Near(target.Pixel(0, i, 0), textureColours[picked[i]] * tint, 1e-6f)) << "index " << indices[i];
        EXPECT_TRUE(Near(target.Pixel(1, i, 0), glm::vec4(target.Centre(i, 0), 0.0f, 1.0f), 1e-5f));
    }
}

TEST_F(ScreenPrograms, TrailsMultiplyTheirVertexColourByTheTexture)
{
    VertexCapture capture(VertexText(BuiltinProgram::Trail), {{"gl_Position", 4}, {"WorldPos", 3}});
    glUseProgram(capture.Program());
    const glm::mat4 view = glm::lookAt(glm::vec3(3, 3, 3), glm::vec3(0), glm::vec3(0, 1, 0));
    const glm::mat4 proj = glm::perspective(0.8f, 1.3f, 0.5f, 20.0f);
    SetUniform(capture.Program(), "view", view);
    SetUniform(capture.Program(), "proj", proj);
    VertexInputs point;
    point.Floats(0, 3, {1, -2, 0.5f}).Floats(1, 4, {1, 1, 1, 1}).Floats(2, 2, {0, 0});
    const auto out = capture.Run(point, GL_POINTS, 1);
    // Positions are already in world space, so only the view and the projection are applied.
    EXPECT_TRUE(Near(V4(out[0][0]), proj * view * glm::vec4(1, -2, 0.5f, 1), 1e-5f));

    FloatTarget target(2, 1, 2);
    target.Begin();
    ShaderProgram& trail = Use(BuiltinProgram::Trail);
    SetUniform(trail(), "view", glm::mat4(1.0f));
    SetUniform(trail(), "proj", glm::mat4(1.0f));
    trail.SetInt("tex", 0);
    const std::vector<glm::vec4> texels = {{1, 0.5f, 0.25f, 1}, {0.5f, 0.5f, 0.5f, 0.5f}};
    BindTexture(0, m_textures.Rgba(2, 1, texels));
    VertexInputs strip;
    std::vector<float> colours;
    for (int i = 0; i < 4; ++i)
        colours.insert(colours.end(), {0.2f, 0.4f, 0.6f, 0.8f});
    // The same colour at all four vertices interpolates to itself, so a difference between the two
    // pixels can come only from the texture. The u coordinate runs from 0 to 1 over two pixels,
    // which puts each pixel at the centre of its texel.
    strip.Floats(0, 3, {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0}).Floats(1, 4, colours).Floats(2, 2, {0, 0, 1, 0, 0, 1, 1, 1});
    Strip(strip);
    for (int x = 0; x < 2; ++x)
    {
        // Alpha is multiplied like the other channels: the pixels are (0.2, 0.2, 0.15, 0.8) and
        // (0.1, 0.2, 0.3, 0.4).
        EXPECT_TRUE(Near(target.Pixel(0, x, 0), glm::vec4(0.2f, 0.4f, 0.6f, 0.8f) * texels[x], 1e-6f));
        EXPECT_TRUE(Near(target.Pixel(1, x, 0), glm::vec4(target.Centre(x, 0), 0.0f, 1.0f), 1e-5f));
    }
}

namespace
{
// The inputs of Forward and, uniform by uniform, of the programs it is compared with. The
// threshold and the falloff colour matter only while falloff is set; alpha is used either way.
struct ForwardMaterial
{
    glm::vec3 diffuse{0.5f, 0.25f, 1.0f};
    float alpha = 0.6f;
    bool falloff = false;
    float threshold = 0.0f;
    glm::vec3 falloffColour{0.3f, 0.2f, 0.1f};
};

// The two forward programs' fragment, from the formulas: the colour given, the rim colour
// below the threshold.
glm::vec4 Forward(const ForwardMaterial& m, const glm::vec3& colour, float plainAlpha, float d)
{
    // Without falloff the angle plays no part, and the caller supplies the alpha because it
    // differs between the two programs.
    if (!m.falloff)
        return {colour, plainAlpha};
    glm::vec3 rgb = colour;
    if (d < m.threshold)
    {
        glm::vec4 c(1.0f);
        // The edges run downwards from threshold + 5 to the threshold. This branch is entered only
        // with d below the threshold, so t is clamped to 1 and f is 1.
        const float f = SmoothStep(m.threshold + 5.0f, m.threshold, d);
        c += glm::vec4(glm::vec3(c) * (1.0f + f) + m.falloffColour * (1.0f + f), 0.0f);
        // Scales the rim colour until no channel exceeds 1. With the falloff colour (0.3, 0.2,
        // 0.1) it starts as (3.6, 3.4, 3.2); dividing by 3.6 gives about (1, 0.944, 0.889), and
        // the later channels then need no division. The result replaces the surface colour and is
        // not mixed with it.
        for (int i = 0; i < 3; ++i)
            if (c[i] >= 1.0f)
                c /= c[i];
        rgb = glm::vec3(c);
    }
    // With falloff the alpha depends on the angle, on both sides of the threshold. At d = 0.816
    // and alpha 0.6, the value 1 - d = 0.184 lies below the lower edge, so the result is 0. An
    // alpha of 1 would make the two edges equal and divide by zero, so it is handled apart.
    return {rgb, m.alpha == 1.0f ? 1.0f : SmoothStep(m.alpha, 1.0f, 1.0f - d)};
}
}

TEST_F(ScreenPrograms, ForwardShadingCorrectsGammaAndAddsARimBelowTheThreshold)
{
    // World positions (+-0.5, +-0.5, 0) facing +z, seen from (0, 0, 1): the same angle everywhere.
    const float d = 1.0f / std::sqrt(1.5f);
    const glm::vec4 texel(0.25f, 0.5f, 1.0f, 0.8f);
    const GLuint texture = m_textures.Rgba(1, 1, {texel});
    const float gamma = 2.2f;
    VertexInputs quad;
    // The last two inputs are bone numbers and weights, all 0. Had the blend been applied with
    // animation off, the zero weights would have collapsed the quad, so a filled target also shows
    // that they are ignored.
    quad.Floats(0, 3, {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0})
        .Floats(1, 3, {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1})
        .Floats(2, 2, {0, 0, 1, 0, 0, 1, 1, 1})
        .Ints(3, 4, std::vector<int>(16, 0))
        .Floats(4, 4, std::vector<float>(16, 0.0f));

    struct Case
    {
        const char* name;
        ForwardMaterial material;
        bool transparency;
    };
    const Case cases[] = {
        {"no falloff", {}, false},
        {"no falloff, transparency", {}, true},
        {"below the threshold", {{0.5f, 0.25f, 1.0f}, 0.6f, true, 0.9f, {0.3f, 0.2f, 0.1f}}, false},
        {"below, opaque", {{0.5f, 0.25f, 1.0f}, 1.0f, true, 0.9f, {0.3f, 0.2f, 0.1f}}, false},
        {"not below the threshold", {{0.5f, 0.25f, 1.0f}, 0.6f, true, 0.5f, {0.3f, 0.2f, 0.1f}}, true},
    };
    FloatTarget target(2, 2);
    for (const Case& c : cases)
        for (BuiltinProgram p : {BuiltinProgram::DefaultShading, BuiltinProgram::TextureShading})
        {
            SCOPED_TRACE(testing::Message() << c.name << ", " << GetBuiltinProgramSource(p).name);
            const bool textured = p == BuiltinProgram::TextureShading;
            target.Begin();
            ShaderProgram& program = Use(p);
            program.SetInt("hasAnimation", 0);
            for (const char* matrix : {"model", "view", "projection", "parentoffset"})
                SetUniform(program(), matrix, glm::mat4(1.0f));
            program.SetFloat("gamma", gamma);
            program.SetVec3("viewPos", Vec3(0, 0, 1));
            // The same uniform name is a texture unit in the textured program and a colour in the
            // other.
            if (textured)
                program.SetInt("material.diffuse", 0);
            else
                program.SetVec3("material.diffuse", Vec3(c.material.diffuse.x, c.material.diffuse.y, c.material.diffuse.z));
            program.SetFloat("material.alpha", c.material.alpha);
            program.SetBool("material.applyFalloff", c.material.falloff);
            program.SetFloat("material.falloffThreshold", c.material.threshold);
            const glm::vec3& rim = c.material.falloffColour;
            program.SetVec3("material.falloffColour", Vec3(rim.x, rim.y, rim.z));
            program.SetBool("hasTransparency", c.transparency);
            BindTexture(0, texture);
            Strip(quad);
            // Gamma is applied to the surface colour alone, before the rim may replace it, and not
            // to alpha. The texel becomes about (0.533, 0.730, 1).
            const glm::vec3 colour = glm::pow(textured ? glm::vec3(texel) : c.material.diffuse, glm::vec3(1.0f / gamma));
            // The transparency flag matters only to the textured program, where it multiplies the
            // two alphas: 0.8 * 0.6 = 0.48 against 0.8 without it. The untextured program gives
            // the material's 0.6 either way.
            const float plainAlpha = textured ? (c.transparency ? texel.a * c.material.alpha : texel.a) : c.material.alpha;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    EXPECT_TRUE(Near(target.Pixel(0, x, y), Forward(c.material, colour, plainAlpha, d), 2e-5f));
        }
    // The Part's own example: 0.5 at gamma 2.2 shows as about 0.73.
    EXPECT_NEAR(std::pow(0.5f, 1.0f / 2.2f), 0.7297f, 1e-4f);
}

// Skinned mesh vertex stages: four weighted bones chosen by the selector, the normal by the
// inverse transpose of the whole object matrix.
TEST_F(ScreenPrograms, SkinnedMeshStagesBlendFourBonesAndCarryNormalsByTheInverseTranspose)
{
    const glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) *
                            glm::rotate(glm::mat4(1.0f), 0.4f, glm::vec3(0, 1, 0));
    // An uneven scale, because a normal carried by the plain matrix would then differ from one
    // carried by the inverse transpose.
    const glm::mat4 parent = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 1.0f, 0.5f));
    const glm::mat4 view = glm::lookAt(glm::vec3(0, 3, 9), glm::vec3(0), glm::vec3(0, 1, 0));
    const glm::mat4 projection = glm::perspective(0.9f, 1.4f, 0.1f, 60.0f);
    // Each bone has its own shift and turn, so a wrong bone number or weight changes the blend.
    std::vector<glm::mat4> bones;
    for (int i = 0; i < 20; ++i)
        bones.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(0.1f * i, -0.05f * i, 0.02f * i)) *
                        glm::rotate(glm::mat4(1.0f), 0.05f * i, glm::vec3(1, 0, 0)));
    const glm::vec3 position(0.3f, -0.7f, 1.1f), normal = glm::normalize(glm::vec3(0.2f, 1.0f, -0.3f));
    // All below 10, so they stay within the bones set for the stages that get only ten.
    const int ids[4] = {2, 7, 9, 1};
    // They add up to 1, so the blend keeps the last row of the bone matrices at (0, 0, 0, 1) and w
    // stays 1.
    const float weights[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    glm::mat4 skin(0.0f);
    for (int k = 0; k < 4; ++k)
        skin += bones[ids[k]] * weights[k];

    struct Stage
    {
        // What differs between the stages: the uniform that turns skinning on, the value it needs,
        // and the names of the world position and normal outputs. Null names mean that the stage
        // has only a clip position to check.
        BuiltinProgram program;
        const char* selector;
        int skinnedValue;
        const char* position;
        const char* normal;
    };
    const Stage stages[] = {
        {BuiltinProgram::GeomPass, "flags", 4 | 3, "FragPos", "Normal"},
        {BuiltinProgram::DefaultShading, "hasAnimation", 1, "Position", "Normal"},
        {BuiltinProgram::TextureShading, "hasAnimation", 1, "Position", "Normal"},
        {BuiltinProgram::Shadow, "hasAnimation", 1, nullptr, nullptr},
    };
    for (const Stage& stage : stages)
        for (bool skinned : {false, true})
        {
            SCOPED_TRACE(testing::Message() << GetBuiltinProgramSource(stage.program).name << " skinned " << skinned);
            std::vector<std::pair<std::string, int>> outputs = {{"gl_Position", 4}};
            if (stage.position)
                outputs.insert(outputs.end(), {{stage.position, 3}, {stage.normal, 3}});
            VertexCapture capture(VertexText(stage.program), outputs);
            const GLuint id = capture.Program();
            glUseProgram(id);
            // The bones and weights are supplied in both runs, so with 0 here the test shows that
            // the stage leaves them out.
            SetUniform(id, stage.selector, skinned ? stage.skinnedValue : 0);
            SetUniform(id, "model", model);
            SetUniform(id, "parentoffset", parent);
            const bool shadow = stage.program == BuiltinProgram::Shadow;
            const bool geom = stage.program == BuiltinProgram::GeomPass;
            // The geometry pass gets projection times view in one matrix.
            SetUniform(id, shadow ? "lightSpaceMatrix" : "projection", geom ? projection * view : projection);
            SetUniform(id, "view", view);
            // The shadow stage is given 20 bones and the others 10.
            const int bonesHeld = shadow ? 20 : 10;
            for (int i = 0; i < bonesHeld; ++i)
                SetUniform(id, ("gBones[" + std::to_string(i) + "]").c_str(), bones[i]);
            VertexInputs vertex;
            vertex.Floats(0, 3, {position.x, position.y, position.z})
                .Floats(1, 3, {normal.x, normal.y, normal.z})
                .Floats(2, 2, {0.5f, 0.5f})
                .Ints(3, 4, {ids[0], ids[1], ids[2], ids[3]})
                .Floats(4, 4, {weights[0], weights[1], weights[2], weights[3]});
            const auto out = capture.Run(vertex, GL_POINTS, 1);
            // Read from the right: the bones move the vertex first, then the parent offset, then
            // the model matrix.
            const glm::mat4 object = model * parent * (skinned ? skin : glm::mat4(1.0f));
            const glm::vec4 world = object * glm::vec4(position, 1.0f);
            // The shadow stage was given the projection alone as its light matrix, so the view
            // must not appear in its expected position.
            const glm::vec4 clip = shadow ? projection * world : projection * view * world;
            EXPECT_TRUE(Near(V4(out[0][0]), clip, 1e-4f)) << "clip position";
            if (!stage.position)
                continue;
            EXPECT_TRUE(Near(V4(out[0][1]), glm::vec4(glm::vec3(world), 0.0f), 1e-5f)) << "world position";
            // Not normalized, so the stage has to hand its normal on at this length too.
            // Unskinned, the parent's scale of (2, 1, 0.5) multiplies the normal by (0.5, 1, 2)
            // before the model's rotation; the translation has no effect, since only the 3 x 3
            // part is used.
            const glm::vec3 n = glm::transpose(glm::inverse(glm::mat3(object))) * normal;
            EXPECT_TRUE(Near(V4(out[0][2]), glm::vec4(n, 0.0f), 1e-5f)) << "normal";
        }
}
