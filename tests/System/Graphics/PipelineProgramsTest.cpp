// The camera pipeline's programs against the formulas they implement, computed here on
// the CPU: full-screen passes over float images, mesh stages over chosen vertices.
#include "System/Graphics/BuiltinShaders.h"
#include "System/Graphics/Graphics.h"

#include "Support/GlContext.h"
#include "Support/ProgramHarness.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Used for the linear fog band's end points. The other tests pass their own tolerances, tighter
// where the arithmetic is short and looser where a factor such as the outline's 10 scales up the
// rounding.
constexpr float kTolerance = 2e-5f;

// A full-screen pass: the renderer's quad into a float target.
class PipelinePrograms : public testing::Test
{
protected:
    // The GL check runs here because gtest skips the test body when SetUp fails fatally, so no
    // pass is drawn without a context. The members below are constructed earlier, before this
    // check runs.
    void SetUp() override { ASSERT_GL_CONTEXT(); }

    static ShaderProgram& Use(BuiltinProgram program) { return UseEngineProgram(program); }
    void Quad() { m_graphics.RenderQuad(); }

    // Nearest sampling of a row-major image (rows from the bottom) with clamped edges.
    static glm::vec4 Sample(const std::vector<glm::vec4>& image, int width, int height, glm::vec2 uv)
    {
        // The clamp stands in for edge wrapping. With width 13, uv.x = 1.05 gives floor(13.65) =
        // 13, which becomes 12, and uv.x = -0.05 gives -1, which becomes 0. A coordinate of
        // exactly 1 also needs it, since floor(width) is one past the last column.
        const int x = std::clamp(static_cast<int>(std::floor(uv.x * width)), 0, width - 1);
        const int y = std::clamp(static_cast<int>(std::floor(uv.y * height)), 0, height - 1);
        return image[static_cast<std::size_t>(y * width + x)];
    }

    Textures m_textures;
    Graphics m_graphics;
};

// Gives the uv at the middle of a texel, half a texel from its borders, so nearest sampling cannot
// tip into a neighbour through rounding. For x = 6 in a width of 13 the result is 6.5 / 13 = 0.5.
glm::vec2 TexelCentre(int x, int y, int width, int height)
{
    return {(x + 0.5f) / width, (y + 0.5f) / height};
}
}

TEST_F(PipelinePrograms, FogMixesByDistanceLinearlyOrExponentially)
{
    // Positions straight ahead at distances either side of the linear band's ends.
    const float distances[] = {10, 20, 35, 50, 80, 100, 3, 0};
    // Must equal the number of entries in distances, since it sizes both textures, the target and
    // the loops.
    const int n = 8;
    std::vector<glm::vec4> colours, positions;
    for (int i = 0; i < n; ++i)
    {
        // Each texel gets its own colour and alpha, so a pass that read the wrong texel or
        // replaced the scene's alpha would miss the expected value.
        colours.emplace_back(0.1f * i, 1.0f - 0.1f * i, 0.5f, 0.25f + 0.05f * i);
        positions.emplace_back(0.0f, 0.0f, -distances[i], 1.0f);
    }
    const GLuint world = m_textures.Rgba(n, 1, colours);
    const GLuint pos = m_textures.Rgba(n, 1, positions);
    const glm::vec4 fogColour(0.2f, 0.4f, 0.6f, 0.5f);
    // A view that moves the points: the distance is taken after it.
    const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 1.0f));

    struct Case
    {
        int op;
        bool ranged;
        float density;
    };
    // Each operator runs with both distance measures. The two plain linear cases differ in density
    // alone and share one expected result, because the linear formula does not use it. Operator 7
    // matches none of the branches below and must leave the scene unfogged.
    const Case cases[] = {{0, false, 0.0f}, {0, false, 5.0f}, {0, true, 0.0f}, {1, false, 0.05f},
                          {1, true, 0.02f}, {2, false, 0.02f}, {2, true, 0.03f}, {7, false, 0.05f}};
    FloatTarget target(n, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "operator " << c.op << " ranged " << c.ranged << " density " << c.density);
        target.Begin();
        ShaderProgram& fog = Use(BuiltinProgram::Fog);
        fog.SetBool("rangedBased", c.ranged);
        fog.SetInt("fogOperator", c.op);
        fog.SetFloat("fogDensity", c.density);
        fog.SetVec4("fogColour", Vec4(fogColour.x, fogColour.y, fogColour.z, fogColour.w));
        fog.SetInt("world", 0);
        fog.SetInt("pos", 1);
        SetUniform(fog(), "viewMatrix", view);
        BindTexture(0, world);
        BindTexture(1, pos);
        Quad();
        for (int i = 0; i < n; ++i)
        {
            const glm::vec4 v = view * glm::vec4(glm::vec3(positions[i]), 1.0f);
            // The planar distance is the view depth without its sign, so the point at the origin,
            // which the view moves to z = +1, counts as 1 away. The ranged one is the length of
            // all four components, w = 1 included: the point at 10 has z = -9 after the view,
            // giving 9 planar but sqrt(82), about 9.06, ranged.
            const float d = c.ranged ? glm::length(v) : std::fabs(v.z);
            // f is the share of the scene that survives: 1 keeps its colour and 0 gives pure fog.
            // For the point at 50, d is 49 when planar, so the linear operator gives 31 / 60 =
            // 0.517, the exponential at density 0.05 gives exp(-2.45) = 0.086, and the squared one
            // at 0.02 gives exp(-0.9604) = 0.383.
            float f = 1.0f; // any other operator: no fog
            if (c.op == 0)
                f = std::clamp((80.0f - d) / (80.0f - 20.0f), 0.0f, 1.0f);
            else if (c.op == 1)
                f = std::clamp(1.0f / std::exp(d * c.density), 0.0f, 1.0f);
            else if (c.op == 2)
                f = std::clamp(1.0f / std::exp((d * c.density) * (d * c.density)), 0.0f, 1.0f);
            // Fog changes the rgb channels alone. The alpha is the scene's own, not the 0.5 of the
            // fog colour.
            const glm::vec4 expected(glm::mix(glm::vec3(fogColour), glm::vec3(colours[i]), f), colours[i].a);
            EXPECT_TRUE(Near(target.Pixel(0, i, 0), expected, 1e-5f)) << "distance " << d;
        }
    }
}

TEST_F(PipelinePrograms, FogOutsideTheLinearBandIsAllSceneOrAllFog)
{
    // Before the view's shift: 20 units and less is the scene, 80 and more the fog colour.
    std::vector<glm::vec4> positions = {{0, 0, -19, 1}, {0, 0, -21, 1}, {0, 0, -79, 1}, {0, 0, -90, 1}};
    const GLuint world = m_textures.Rgba(4, 1, std::vector<glm::vec4>(4, glm::vec4(1, 0, 0, 1)));
    const GLuint pos = m_textures.Rgba(4, 1, positions);
    FloatTarget target(4, 1);
    target.Begin();
    ShaderProgram& fog = Use(BuiltinProgram::Fog);
    fog.SetBool("rangedBased", false);
    fog.SetInt("fogOperator", 0);
    // The linear operator does not read the density, so this large value must leave the results
    // below as they are.
    fog.SetFloat("fogDensity", 123.0f);
    fog.SetVec4("fogColour", Vec4(0, 0, 1, 1));
    fog.SetInt("world", 0);
    fog.SetInt("pos", 1);
    SetUniform(fog(), "viewMatrix", glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -1)));
    BindTexture(0, world);
    BindTexture(1, pos);
    Quad();
    // The view adds one unit of distance, so the four points lie at depths 20, 22, 80 and 91. The
    // scene's share is then 1, 58 / 60, 0 and 0, which leaves the second pixel a blue of about
    // 0.033.
    EXPECT_TRUE(Near(target.Pixel(0, 0, 0), glm::vec4(1, 0, 0, 1), kTolerance)) << "at 20";
    EXPECT_GT(target.Pixel(0, 1, 0).b, 0.0f) << "inside the band";
    EXPECT_LT(target.Pixel(0, 2, 0).r, 1.0f / 60.0f + kTolerance) << "inside the band";
    EXPECT_TRUE(Near(target.Pixel(0, 3, 0), glm::vec4(0, 0, 1, 1), kTolerance)) << "beyond 80";
}

TEST_F(PipelinePrograms, BlurSpreadsOneBrightTexelOverNineTapsInOneDirection)
{
    // The odd size gives the image a middle texel, 6. At amount 2 the outermost tap reaches 8
    // texels, past the border for many pixels, so edge handling matters: for x = 1 the far left
    // tap falls at -7, which clamps to black column 0, whereas a repeating texture would wrap it
    // round to the bright texel.
    const int size = 13;
    std::vector<glm::vec4> image(size * size, glm::vec4(0.0f));
    image[6 * size + 6] = glm::vec4(1.0f, 0.5f, 0.25f, 2.0f);
    const GLuint texture = m_textures.Rgba(size, size, image);
    // The centre weight plus twice the other four comes to 1, so a flat area keeps its brightness.
    // These must match the shader's own weights to within the 1e-6 tolerance.
    const float weights[5] = {0.2270270270f, 0.1945945946f, 0.1216216216f, 0.0540540541f, 0.0162162162f};
    FloatTarget target(size, size);
    for (bool horizontal : {true, false})
        for (float amount : {1.0f, 2.0f})
        {
            SCOPED_TRACE(testing::Message() << "horizontal " << horizontal << " amount " << amount);
            target.Begin();
            ShaderProgram& blur = Use(BuiltinProgram::Blur);
            blur.SetInt("image", 0);
            blur.SetBool("horizontal", horizontal);
            blur.SetFloat("blurAmount", amount);
            BindTexture(0, texture);
            Quad();
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                {
                    const glm::vec2 uv = TexelCentre(x, y, size, size);
                    const glm::vec2 o(1.0f / size);
                    glm::vec4 expected = Sample(image, size, size, uv) * weights[0];
                    for (int i = 1; i < 5; ++i)
                    {
                        // The offset is in uv units and runs along a single axis, so one pass
                        // blurs one direction. The amount stretches the gap between taps and does
                        // not add more of them: at amount 2 the taps sit 2, 4, 6 and 8 texels out.
                        const glm::vec2 k = horizontal ? glm::vec2(o.x * i * amount, 0) : glm::vec2(0, o.y * i * amount);
                        expected += (Sample(image, size, size, uv + k) + Sample(image, size, size, uv - k)) * weights[i];
                    }
                    ASSERT_TRUE(Near(target.Pixel(0, x, y), expected, 1e-6f)) << x << ", " << y;
                }
            // The taps themselves, without normalisation: the centre keeps weight 0.227.
            EXPECT_NEAR(target.Pixel(0, 6, 6).a, 2.0f * weights[0], 1e-6f);
            // A check that does not lean on the loop above. The pixel 2 * step away from the
            // centre meets the bright texel with its second tap and no other: at amount 2 that is
            // texel 10, and 10 - 2 * 2 = 6. The bright red is 1, so the pixel's red equals
            // weights[2].
            const int step = static_cast<int>(amount);
            EXPECT_NEAR(horizontal ? target.Pixel(0, 6 + 2 * step, 6).r : target.Pixel(0, 6, 6 + 2 * step).r,
                        weights[2], 1e-6f);
        }
}

TEST_F(PipelinePrograms, BloomAddsTheBlurWhenAskedAndMapsExposure)
{
    // Values above 1 matter here, since the exposure curve is what brings them into the range
    // below 1. With bloom on and exposure 1, red is 1 - exp(-(0.5 + 0.25)) = 0.528.
    const glm::vec3 scene(0.5f, 1.0f, 2.0f), blurred(0.25f, 0.5f, 3.0f);
    const GLuint sceneTexture = m_textures.Rgba(1, 1, {glm::vec4(scene, 0.3f)});
    const GLuint blurTexture = m_textures.Rgba(1, 1, {glm::vec4(blurred, 0.9f)});
    FloatTarget target(1, 1);
    for (bool bloom : {false, true})
        for (float exposure : {1.0f, 0.35f})
        {
            target.Begin();
            ShaderProgram& program = Use(BuiltinProgram::Bloom);
            program.SetInt("scene", 0);
            program.SetInt("bloomBlur", 1);
            program.SetBool("bloom", bloom);
            program.SetFloat("exposure", exposure);
            BindTexture(0, sceneTexture);
            BindTexture(1, blurTexture);
            Quad();
            const glm::vec3 hdr = bloom ? scene + blurred : scene;
            // The output alpha is 1 in every case, so neither the scene's 0.3 nor the blur's 0.9
            // may come through. The blur texture stays bound with bloom off, which shows that the
            // switch, and not a missing image, keeps it out.
            EXPECT_TRUE(Near(target.Pixel(0, 0, 0), glm::vec4(glm::vec3(1.0f) - glm::exp(-hdr * exposure), 1.0f), 1e-6f))
                << "bloom " << bloom << " exposure " << exposure;
        }
}

TEST_F(PipelinePrograms, AdditiveSumsTwoImagesAndCopiesThePositions)
{
    const GLuint a = m_textures.Rgba(1, 1, {glm::vec4(0.25f, 0.5f, 0.125f, 0.1f)});
    const GLuint b = m_textures.Rgba(1, 1, {glm::vec4(0.5f, 0.75f, 2.0f, 0.2f)});
    const GLuint p = m_textures.Rgba(1, 1, {glm::vec4(-3.0f, 4.5f, 100.0f, 7.0f)});
    // Two colour images are needed because one draw writes both the sum and the position copy.
    FloatTarget target(1, 1, 2);
    target.Begin();
    ShaderProgram& program = Use(BuiltinProgram::Additive);
    program.SetInt("scene0", 0);
    program.SetInt("scene1", 1);
    program.SetInt("pos", 2);
    BindTexture(0, a);
    BindTexture(1, b);
    BindTexture(2, p);
    Quad();
    // The sum is not clamped, as blue reaches 2.125. Both outputs carry alpha 1, whatever the
    // inputs' alphas of 0.1, 0.2 and 7 were.
    EXPECT_TRUE(Near(target.Pixel(0, 0, 0), glm::vec4(0.75f, 1.25f, 2.125f, 1.0f), 1e-6f));
    EXPECT_TRUE(Near(target.Pixel(1, 0, 0), glm::vec4(-3.0f, 4.5f, 100.0f, 1.0f), 1e-6f));
}

TEST_F(PipelinePrograms, OutlineFindsTheEdgeOfASilhouetteStep)
{
    // A silhouette covering the right half: colour and coverage step at x = 4.
    const int w = 8, h = 4;
    // The left half has a colour of its own but zero alpha. Edges are found from alpha alone and
    // the result is multiplied by it, so that colour must not appear anywhere in the output.
    std::vector<glm::vec4> mask(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            mask[y * w + x] = x >= 4 ? glm::vec4(0.2f, 0.6f, 1.0f, 1.0f) : glm::vec4(0.9f, 0.1f, 0.0f, 0.0f);
    const GLuint texture = m_textures.Rgba(w, h, mask);
    FloatTarget target(w, h);
    target.Begin();
    ShaderProgram& outline = Use(BuiltinProgram::Outline);
    outline.SetInt("texture", 0);
    outline.SetFloat("width", static_cast<float>(w));
    outline.SetFloat("height", static_cast<float>(h));
    BindTexture(0, texture);
    Quad();
    // Offsets are in texels and become uv steps by dividing by the image size. Clamping to 0..1
    // makes taps past a border repeat the border texel, so the image's own edges do not count as a
    // step.
    auto tap = [&](glm::vec2 uv, float i, float j) {
        return Sample(mask, w, h, glm::clamp(uv + glm::vec2(i / w, j / h), 0.0f, 1.0f));
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const glm::vec2 uv = TexelCentre(x, y, w, h);
            // A 3 x 3 Sobel filter: the right column minus the left, with the middle row weighted
            // 2. At x = 4 the right column has alpha 1 and the left 0, so the difference is 1 + 2
            // + 1 = 4. The vertical difference is 0 because all rows are alike.
            const glm::vec4 horizontal = tap(uv, 1, -1) + 2.0f * tap(uv, 1, 0) + tap(uv, 1, 1) -
                                         (tap(uv, -1, -1) + 2.0f * tap(uv, -1, 0) + tap(uv, -1, 1));
            const glm::vec4 vertical = tap(uv, -1, -1) + 2.0f * tap(uv, 0, -1) + tap(uv, 1, -1) -
                                       (tap(uv, -1, 1) + 2.0f * tap(uv, 0, 1) + tap(uv, 1, 1));
            const float edge = std::sqrt(horizontal.a * horizontal.a + vertical.a * vertical.a);
            const float t = std::clamp(edge, 0.0f, 1.0f);
            // The smoothstep curve followed by a gain of 10. An edge of 4 clamps to t = 1, so g =
            // 10, and the colour (0.2, 0.6, 1.0) at x = 4 comes out as (2, 6, 10) with alpha 10.
            const float g = t * t * (3.0f - 2.0f * t) * 10.0f;
            const glm::vec4 centre = tap(uv, 0, 0);
            const glm::vec4 expected = glm::vec4(glm::vec3(centre), 1.0f) * centre.a * g;
            EXPECT_TRUE(Near(target.Pixel(0, x, y), expected, 1e-5f)) << x << ", " << y;
        }
    // The outline has the silhouette's colour on its inner side only.
    EXPECT_TRUE(Near(target.Pixel(0, 4, 1), glm::vec4(2.0f, 6.0f, 10.0f, 10.0f), 1e-4f));
    // At x = 3 the filter also finds an edge of 4, but the texel's own alpha is 0 and cancels it.
    // At x = 6 both neighbouring columns have alpha 1, so there is no edge at all.
    EXPECT_TRUE(Near(target.Pixel(0, 3, 1), glm::vec4(0.0f), 0.0f));
    EXPECT_TRUE(Near(target.Pixel(0, 6, 1), glm::vec4(0.0f), 0.0f));
}

namespace
{
// The 12 triangles of a box of the given half extent.
std::vector<float> BoxTriangles(float h)
{
    // Corners 0 to 3 lie on z = -h and 4 to 7 on z = h, both in the same order round the square,
    // so corner k + 4 is directly across from corner k. The face table relies on this numbering.
    const float c[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                           {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    // Two triangles for each face, all wound so that their normals point into the box: 0, 1, 2 on
    // the face z = -h gives a normal along +z. Keep that order when editing, since face culling
    // depends on winding.
    const int faces[12][3] = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}, {0, 4, 5}, {0, 5, 1},
                              {3, 2, 6}, {3, 6, 7}, {0, 3, 7}, {0, 7, 4}, {1, 5, 6}, {1, 6, 2}};
    // Holds 12 * 3 * 3 = 108 floats without an index list, which is the 36 vertices that the decal
    // test draws.
    std::vector<float> out;
    for (const auto& f : faces)
        for (int k : f)
            out.insert(out.end(), c[k], c[k] + 3);
    return out;
}
}

TEST_F(PipelinePrograms, DecalProjectsAlongTheBoxAxisAndDropsPointsOnItsFaces)
{
    // Half the box's extent in object space, and also the divisor that turns object coordinates
    // into texture coordinates. At 1/32 scale the box reaches 0.615 in clip space, enough to cover
    // the pixel centres of a 2 x 2 target at -0.5 and 0.5.
    const float bound = 19.685f;
    // The box model drawn at 1/32 of its size with identity camera matrices: a scene
    // point's object coordinates are its clip coordinates times 32.
    const glm::mat4 model = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f / 32.0f));
    // Pixel (0, 0) holds a point exactly on the box face z = -bound (the face whose depth
    // floats can reach exactly), the others inside.
    const float onFace = (1.0f - bound / 32.0f) * 0.5f;
    // Exact equality is needed because the face is the boundary between kept and dropped. A
    // rounding error of one step could put the point inside and turn the check for pixel (0, 0)
    // into a different one.
    ASSERT_EQ((onFace * 2.0f - 1.0f) * 32.0f, -bound) << "the fixture's depth must land on the face exactly";
    const std::vector<float> depth = {onFace, 0.75f, 0.75f, 0.25f};
    const std::vector<float> mask = {1.0f, 1.0f, 0.0f, 1.0f};
    const std::vector<glm::vec4> texels = {
        {1, 0, 0, 0.9f}, {0, 1, 0, 0.2f}, {0, 0, 1, 0.9f}, {1, 1, 0, 0.2f}};
    const GLuint depthTexture = m_textures.Red(2, 2, depth);
    const GLuint maskTexture = m_textures.Red(2, 2, mask);
    const GLuint decal = m_textures.Rgba(2, 2, texels);
    VertexInputs box;
    box.Floats(0, 3, BoxTriangles(bound));
    const glm::vec4 tint(0.5f, 1.0f, 0.25f, 0.75f);
    // The passes here produce values far below 9, so a dropped fragment, which leaves the 9 in
    // place, can be told apart from one that wrote zero.
    const glm::vec4 untouched(9.0f);

    FloatTarget target(2, 2);
    for (bool cut : {false, true})
    {
        SCOPED_TRACE(cut ? "alpha cut" : "no cut");
        target.Begin(untouched);
        ShaderProgram& program = Use(BuiltinProgram::Decal);
        SetUniform(program(), "projection", glm::mat4(1.0f));
        SetUniform(program(), "view", glm::mat4(1.0f));
        SetUniform(program(), "model", model);
        program.SetInt("maskBuffer", 0);
        program.SetInt("depthBuffer", 1);
        program.SetInt("tex", 2);
        program.SetBool("alphaCut", cut);
        program.SetFloat("alphaVal", 0.5f);
        program.SetVec4("tint", Vec4(tint.x, tint.y, tint.z, tint.w));
        program.SetVec2("resolution", Vec2(2, 2));
        BindTexture(0, maskTexture);
        BindTexture(1, depthTexture);
        BindTexture(2, decal);
        box.Bind();
        glDrawArrays(GL_TRIANGLES, 0, 36);
        glBindVertexArray(0);

        EXPECT_TRUE(Near(target.Pixel(0, 0, 0), untouched, 0.0f)) << "a point on the face is dropped";
        for (int i = 1; i < 4; ++i)
        {
            const int x = i % 2, y = i / 2;
            const glm::vec2 ndc = target.Centre(x, y);
            // Rebuilds the scene point as the shader does: pixel position and stored depth to clip
            // space, then times 32 for object space. Depth 0.75 gives 0.5 * 32 = 16, and 0.25
            // gives -16.
            const glm::vec3 o = glm::vec3(ndc, depth[i] * 2.0f - 1.0f) * 32.0f;
            // The y coordinate is left out, so the decal is projected along y. An object
            // coordinate of 16 maps to (16 / 19.685 + 1) / 2 = 0.906 and -16 to 0.094, so pixel 1
            // at (16, -16, 16) reads texel (1, 1).
            const glm::vec2 t = (glm::vec2(o.x, o.z) / bound + 1.0f) * 0.5f;
            const glm::vec4 s = Sample(texels, 2, 2, t);
            // Two outcomes have to stay apart: a texel at or below the alpha threshold writes
            // zeros over the 9, whereas a point on the face writes nothing. A texel that passes
            // the cut has its alpha set to 1 before the tint and mask are applied.
            glm::vec4 expected = s * tint * mask[i];
            if (cut)
                expected = s.a > 0.5f ? glm::vec4(glm::vec3(s), 1.0f) * tint * mask[i] : glm::vec4(0.0f);
            EXPECT_TRUE(Near(target.Pixel(0, x, y), expected, 1e-6f)) << x << ", " << y;
        }
    }
}

namespace
{
// A quad over the whole target at z = 0 for the mesh programs: positions, a constant
// normal, texture coordinates.
void MeshQuad(VertexInputs& inputs, const glm::vec3& normal)
{
    // The corner order is that of a triangle strip, lower pair first and then upper pair, so
    // DrawStrip can cover the target with four vertices. Listing them round the outline instead
    // would leave part of the target undrawn.
    inputs.Floats(0, 3, {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0});
    std::vector<float> normals;
    for (int i = 0; i < 4; ++i)
        normals.insert(normals.end(), {normal.x, normal.y, normal.z});
    inputs.Floats(1, 3, normals);
    inputs.Floats(2, 2, {0, 0, 1, 0, 0, 1, 1, 1});
    // Attributes 3 and 4 take four components for each of the four vertices, the first as integers
    // and the second as floats. All are zero here, and the tests expect the positions to come
    // through unmoved.
    inputs.Ints(3, 4, std::vector<int>(16, 0));
    inputs.Floats(4, 4, std::vector<float>(16, 0.0f));
}

// Draws the four vertices MeshQuad lays out, then unbinds the vertex array so that later attribute
// calls cannot alter this quad.
void DrawStrip(const VertexInputs& inputs)
{
    inputs.Bind();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
}
}

TEST_F(PipelinePrograms, GeomPassWritesTheSevenImagesAndCutsByAlpha)
{
    VertexInputs quad;
    // The normal has length 2 on purpose of the check on image 1, which expects (0, 0, 1) and so
    // fails if the pass stores it without normalising.
    MeshQuad(quad, glm::vec3(0, 0, 2));
    const GLuint halfAlpha = m_textures.Rgba(1, 1, {glm::vec4(0.3f, 0.2f, 0.1f, 0.5f)});
    const glm::vec4 untouched(7.0f);
    FloatTarget target(2, 2, 7);

    struct Case
    {
        const char* name;
        int flags;
        bool textured;
        bool applyFalloff;
        float threshold;
        glm::mat4 view;
        bool alphaCut;
        float cut;
        bool drawn;
    };
    glm::mat4 fourthRow(1.0f);
    // glm indexes the column first, so this is column 2, row 3. It adds z to the resulting w, and
    // as the quad lies at z = 0, w stays 1 and the geometry does not move.
    fourthRow[2][3] = 1.0f; // the comparison point becomes (0, 0, 1)
    const Case cases[] = {
        {"decals, outline, falloff", 3, false, true, 0.5f, glm::mat4(1.0f), false, 0.0f, true},
        {"nothing flagged, falloff above the threshold", 0, false, true, -0.5f, glm::mat4(1.0f), false, 0.0f, true},
        {"falloff off", 2, false, false, 0.5f, glm::mat4(1.0f), false, 0.0f, true},
        {"comparison point from the fourth row, above", 1, false, true, 0.5f, fourthRow, false, 0.0f, true},
        {"comparison point from the fourth row, below", 1, false, true, 1.5f, fourthRow, false, 0.0f, true},
        {"untextured with a positive cut", 0, false, false, 0.0f, glm::mat4(1.0f), true, 0.1f, false},
        {"texture alpha above the cut", 0, true, false, 0.0f, glm::mat4(1.0f), true, 0.4f, true},
        {"texture alpha below the cut", 0, true, false, 0.0f, glm::mat4(1.0f), true, 0.6f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        target.Begin(untouched);
        ShaderProgram& program = Use(BuiltinProgram::GeomPass);
        // Uniform values persist in a program between draws, so each case sets all of them again
        // and none inherits the previous case's cut or threshold.
        program.SetInt("flags", c.flags);
        SetUniform(program(), "model", glm::mat4(1.0f));
        SetUniform(program(), "parentoffset", glm::mat4(1.0f));
        SetUniform(program(), "projection", glm::mat4(1.0f));
        SetUniform(program(), "viewMatrix", c.view);
        program.SetInt("hasTexture", c.textured ? 1 : 0);
        program.SetVec3("outlineColour", Vec3(1.0f, 0.5f, 0.25f));
        program.SetVec3("notex_diffuse", Vec3(0.8f, 0.6f, 0.4f));
        program.SetVec3("material.emissive", Vec3(0.1f, 0.2f, 0.3f));
        program.SetVec3("material.falloffColour", Vec3(0.4f, 0.5f, 0.6f));
        program.SetInt("material.diffuse", 0);
        program.SetFloat("material.shininess", 0.7f);
        program.SetFloat("material.falloffThreshold", c.threshold);
        program.SetBool("material.applyFalloff", c.applyFalloff);
        program.SetBool("material.alphaCut", c.alphaCut);
        program.SetFloat("material.alphaCutVal", c.cut);
        BindTexture(0, halfAlpha);
        DrawStrip(quad);

        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
            {
                // A discarded fragment must leave all seven images alone, not just the albedo. The
                // untextured case expects this at a cut of 0.1, while the texture's alpha of 0.5
                // passes a cut of 0.4 and fails one of 0.6.
                if (!c.drawn)
                {
                    for (int image = 0; image < 7; ++image)
                        EXPECT_TRUE(Near(target.Pixel(image, x, y), untouched, 0.0f)) << "discarded";
                    continue;
                }
                const glm::vec3 n(0, 0, 1);
                const glm::vec3 point(c.view[0][3], c.view[1][3], c.view[2][3]);
                // With an identity view the point is the origin and the dot product 0, so a
                // threshold of 0.5 gives falloff and -0.5 does not. With fourthRow the dot product
                // is 1, which is not below 0.5 but is below 1.5.
                const bool falloff = c.applyFalloff && glm::dot(n, point) < c.threshold;
                const glm::vec3 albedo = c.textured ? glm::vec3(0.3f, 0.2f, 0.1f) : glm::vec3(0.8f, 0.6f, 0.4f);
                const float s = (c.flags & 2) ? 1.0f : 0.0f;
                // Drops the alpha, so for the images compared through this helper the fourth
                // channel is left unchecked.
                auto rgb = [&](int image) { return glm::vec3(target.Pixel(image, x, y)); };
                const glm::vec2 at = target.Centre(x, y);
                EXPECT_NEAR(glm::distance(rgb(0), glm::vec3(at, 0.0f)), 0.0f, 1e-5f) << "world position";
                EXPECT_NEAR(glm::distance(rgb(1), n), 0.0f, 1e-6f) << "normalised normal";
                EXPECT_TRUE(Near(target.Pixel(2, x, y), glm::vec4(albedo, 0.7f), 1e-6f)) << "albedo and shine";
                EXPECT_NEAR(glm::distance(rgb(3), glm::vec3(0.1f, 0.2f, 0.3f)), 0.0f, 1e-6f) << "emissive";
                // Red carries bit 0 of the flags, green says whether falloff applies and blue
                // carries its threshold. LightScene::Colour reads the same layout, testing green
                // and dividing by blue.
                const glm::vec3 decalMask(float(c.flags & 1), falloff ? 1.0f : 0.0f, falloff ? c.threshold : 0.0f);
                EXPECT_NEAR(glm::distance(rgb(4), decalMask), 0.0f, 1e-6f) << "decal and falloff mask";
                EXPECT_TRUE(Near(target.Pixel(5, x, y), glm::vec4(glm::vec3(1.0f, 0.5f, 0.25f) * s, s), 1e-6f))
                    << "silhouette";
                EXPECT_TRUE(Near(target.Pixel(6, x, y), falloff ? glm::vec4(0.4f, 0.5f, 0.6f, 1.0f) : glm::vec4(0.0f),
                                 1e-6f))
                    << "falloff colour, 0 outside the falloff";
            }
    }
}

namespace
{
// What the lighting pass reads for one pixel.
struct GPixel
{
    // The tests fill this struct by position, so the order of the fields matters. Colour uses the
    // normal as given, without normalising it, so it has to be of unit length.
    glm::vec3 position;
    glm::vec3 normal;
    // The rgb part is the surface colour before the gamma power, and alpha scales the specular
    // light.
    glm::vec4 albedoSpec;
    glm::vec3 emissive{0.0f};
    // Has no part in the colour. The pass copies it to the depth buffer, where Check compares it.
    float depth = 0.5f;
    glm::vec3 falloffMask{0.0f};
    glm::vec3 falloffColour{0.0f};
    glm::vec3 silhouette{0.0f};
};

struct PointLightRecord
{
    glm::vec3 position, diffuse, specular;
    // scaleX is the distance at which the light reaches zero, and intensity multiplies what is
    // left after that falloff.
    float scaleX, intensity;
};

struct DirectionalLightRecord
{
    // The direction is the way the light travels, so shading uses its negative as the vector
    // towards the light.
    glm::vec3 direction, ambient, diffuse, specular;
};

// The lights, matrices and shadow maps of one lighting draw, and the pass on the CPU.
struct LightScene
{
    float gamma = 2.2f;
    glm::vec3 viewPos{0.0f, 0.0f, 5.0f};
    glm::mat4 view{1.0f};
    std::vector<DirectionalLightRecord> directional;
    std::vector<PointLightRecord> points;
    glm::mat4 lightSpace[3] = {glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f)};
    // Must be in ascending order, because the first end that is not nearer than the point picks
    // the cascade.
    float cascadeEnds[3] = {100.0f, 200.0f, 300.0f};
    static constexpr int kMap = 4;
    // Each map is kMap * kMap = 16 depths in row-major order. A depth of 1 casts no shadow, since
    // points beyond 1 are treated as lit before the map is read.
    std::vector<float> maps[3] = {std::vector<float>(16, 1.0f), std::vector<float>(16, 1.0f),
                                  std::vector<float>(16, 1.0f)};

    // Returns the shadowed share of nine taps, from 0 for fully lit to 1 for fully dark. The
    // position is divided by w and moved from -1..1 to 0..1, so that x and y address the map and z
    // compares with its depths.
    float ShadowValue(int c, const glm::vec4& lightSpacePos, const glm::vec3& n, const glm::vec3& l) const
    {
        const glm::vec3 p = glm::vec3(lightSpacePos) / lightSpacePos.w * 0.5f + 0.5f;
        if (p.z > 1.0f)
            return 0.0f;
        // The bias keeps a surface from shadowing itself and grows as light strikes it at a
        // flatter angle. The floor of 0.005 holds until the dot product falls below 0.9, where
        // 0.05 * (1 - 0.9) equals it.
        const float bias = std::max(0.05f * (1.0f - glm::dot(n, l)), 0.005f);
        const float texel = 1.0f / kMap;
        int count = 0;
        for (int x = -1; x <= 1; ++x)
            for (int y = -1; y <= 1; ++y)
            {
                const int i = std::clamp(static_cast<int>(std::floor((p.x + x * texel) * kMap)), 0, kMap - 1);
                const int j = std::clamp(static_cast<int>(std::floor((p.y + y * texel) * kMap)), 0, kMap - 1);
                // The comparison adds 0 or 1. Taps beyond the map repeat its border texel through
                // the clamps above, so the divisor stays 9.
                count += maps[c][j * kMap + i] < p.z - bias;
            }
        return count / 9.0f;
    }

    glm::vec4 Colour(const GPixel& g) const
    {
        // Raises the stored colour to the power gamma before lighting, so 0.5 becomes about 0.218
        // at 2.2. The result is left in that linear form and is not converted back here.
        const glm::vec3 a = glm::pow(glm::vec3(g.albedoSpec), glm::vec3(gamma));
        const float s = g.albedoSpec.a;
        const glm::vec3 v = glm::normalize(viewPos - g.position);
        glm::vec3 sum(0.0f);
        for (const DirectionalLightRecord& light : directional)
        {
            const glm::vec3 l = glm::normalize(-light.direction);
            const float d = std::max(glm::dot(g.normal, l), 0.0f);
            const float spec = std::pow(std::max(glm::dot(v, glm::reflect(-l, g.normal)), 0.0f), 16.0f);
            const float z = std::fabs((view * glm::vec4(g.position, 1.0f)).z);
            // Stays 0 when the point is past the last cascade, so such points are lit. The break
            // matters because later cascades have larger ends and would otherwise match as well.
            float shadow = 0.0f;
            for (int c = 0; c < 3; ++c)
                if (z <= cascadeEnds[c])
                {
                    shadow = ShadowValue(c, lightSpace[c] * glm::vec4(g.position, 1.0f), g.normal, l);
                    break;
                }
            // The shadow dims the ambient term together with the other two, so a fully shadowed
            // pixel gets nothing at all from this light.
            sum += (light.ambient * a + light.diffuse * d * a + light.specular * spec * s) * (1.0f - shadow);
        }
        for (const PointLightRecord& light : points)
        {
            const glm::vec3 toLight = light.position - g.position;
            const glm::vec3 l = glm::normalize(toLight);
            const float d = std::max(glm::dot(g.normal, l), 0.0f);
            const float spec = std::pow(std::max(glm::dot(v, glm::reflect(-l, g.normal)), 0.0f), 16.0f);
            // A straight line from 1 at the light to 0 at scaleX: with scaleX 4, a distance of 2.5
            // leaves 0.375. The max stops points further out from subtracting light.
            const float attenuation = std::max(1.0f - glm::length(toLight) / light.scaleX, 0.0f);
            sum += (light.diffuse * d * a + light.specular * spec * s) * attenuation * light.intensity;
        }
        glm::vec4 colour(sum + g.emissive, 1.0f);
        if (g.falloffMask.g >= 0.9f)
        {
            // f is 5 where the surface is edge-on to the viewer and falls to 0 where the dot
            // product equals the threshold in blue. The mix does not clamp, so a larger dot
            // product makes f negative. Blue must not be 0 when green switches this on.
            const float f = glm::mix(5.0f, 0.0f, glm::dot(g.normal, v) / g.falloffMask.b);
            // The scaled colour is added to the existing one, so alpha rises from 1 to 2. Each rgb
            // channel that has reached 1 then divides the whole vector, alpha included, and the
            // next channel is tested on the divided values: (2, 1, 0.5, 2) becomes (1, 0.5, 0.25,
            // 1).
            colour += glm::vec4(glm::vec3(colour) * (1.0f + f) + g.falloffColour * (1.0f + f), 1.0f);
            for (int i = 0; i < 3; ++i)
                if (colour[i] >= 1.0f)
                    colour /= colour[i];
        }
        // Added after the scaling above, so the silhouette colour is not reduced by it and can
        // take a channel past 1. Alpha is unaffected.
        return colour + glm::vec4(g.silhouette, 0.0f);
    }
};
}

// Turns a list of GPixel into one-row textures, one texel for each pixel, draws the lighting pass
// once over them and compares every pixel with LightScene::Colour.
class LightPassProgram : public PipelinePrograms
{
protected:
    // Draws the pass over one row of pixels and checks colour, position and depth.
    void Check(const LightScene& scene, const std::vector<GPixel>& pixels, float tolerance = 2e-5f)
    {
        const int n = static_cast<int>(pixels.size());
        std::vector<glm::vec4> positions, normals, albedo, emissive, masks, falloff, silhouettes;
        std::vector<float> depths;
        for (const GPixel& g : pixels)
        {
            positions.emplace_back(g.position, 1.0f);
            normals.emplace_back(g.normal, 0.0f);
            albedo.push_back(g.albedoSpec);
            emissive.emplace_back(g.emissive, 0.0f);
            masks.emplace_back(g.falloffMask, 0.0f);
            falloff.emplace_back(g.falloffColour, 0.0f);
            silhouettes.emplace_back(g.silhouette, 0.0f);
            depths.push_back(g.depth);
        }
        const GLuint images[] = {m_textures.Rgba(n, 1, positions), m_textures.Rgba(n, 1, normals),
                                 m_textures.Rgba(n, 1, albedo),    m_textures.Rgba(n, 1, emissive),
                                 m_textures.Red(n, 1, depths),     m_textures.Rgba(n, 1, masks),
                                 m_textures.Rgba(n, 1, silhouettes), m_textures.Rgba(n, 1, falloff)};
        // Entry i here names the sampler for entry i of images, and i is also the texture unit.
        // The two lists must be changed together, and the shadow maps follow on units 8 to 10.
        const char* samplers[] = {"gPosition",  "gNormal",     "gAlbedoSpec", "gEmissive",
                                  "depthBuffer", "fallOffMask", "silMask",     "falloffBuffer"};

        FloatTarget target(n, 1, 2);
        target.Begin(glm::vec4(0.0f), 1.0f);
        // The pass's depth comes from the G-buffer: written whatever was there.
        glEnable(GL_DEPTH_TEST);
        // OpenGL writes depth only while the depth test is enabled, so turning the test off would
        // lose the write. GL_ALWAYS keeps it enabled without letting it reject a fragment.
        glDepthFunc(GL_ALWAYS);
        ShaderProgram& program = Use(BuiltinProgram::LightPass);
        for (int i = 0; i < 8; ++i)
        {
            program.SetInt(samplers[i], i);
            BindTexture(i, images[i]);
        }
        for (int c = 0; c < 3; ++c)
        {
            program.SetInt("shadow_map[" + std::to_string(c) + "]", 8 + c);
            BindTexture(8 + c, m_textures.Red(LightScene::kMap, LightScene::kMap, scene.maps[c]));
            SetUniform(program(), ("lightSpaceMatrix[" + std::to_string(c) + "]").c_str(), scene.lightSpace[c]);
            program.SetFloat("gCascadeEndClipSpace[" + std::to_string(c) + "]", scene.cascadeEnds[c]);
        }
        program.SetFloat("gamma", scene.gamma);
        program.SetVec3("viewPos", Vec3(scene.viewPos.x, scene.viewPos.y, scene.viewPos.z));
        SetUniform(program(), "view", scene.view);
        auto vec = [](const glm::vec3& v) { return Vec3(v.x, v.y, v.z); };
        for (std::size_t i = 0; i < scene.directional.size(); ++i)
        {
            const std::string at = "directionalLight[" + std::to_string(i) + "]";
            program.SetVec3(at + ".direction", vec(scene.directional[i].direction));
            program.SetVec3(at + ".ambient", vec(scene.directional[i].ambient));
            program.SetVec3(at + ".diffuse", vec(scene.directional[i].diffuse));
            program.SetVec3(at + ".specular", vec(scene.directional[i].specular));
        }
        for (std::size_t i = 0; i < scene.points.size(); ++i)
        {
            const std::string at = "pointLights[" + std::to_string(i) + "]";
            program.SetVec3(at + ".position", vec(scene.points[i].position));
            // A point light has no ambient term, and its three attenuation factors are unused.
            program.SetVec3(at + ".ambient", Vec3(9, 9, 9));
            program.SetVec3(at + ".diffuse", vec(scene.points[i].diffuse));
            program.SetVec3(at + ".specular", vec(scene.points[i].specular));
            program.SetFloat(at + ".scaleX", scene.points[i].scaleX);
            program.SetFloat(at + ".intensity", scene.points[i].intensity);
            program.SetFloat(at + ".constant", 1.0f);
            program.SetFloat(at + ".linear", 0.009f);
            program.SetFloat(at + ".quadratic", 0.0032f);
        }
        // The counts limit which array entries take part. Entries set by an earlier draw keep
        // their values in the program, so a scene with fewer lights depends on these numbers being
        // right.
        program.SetInt("numDirectionalLights", static_cast<int>(scene.directional.size()));
        program.SetInt("numPointLights", static_cast<int>(scene.points.size()));
        Quad();
        // Puts back OpenGL's default comparison and turns the test off, so that later passes are
        // not affected by this state.
        glDepthFunc(GL_LESS);
        glDisable(GL_DEPTH_TEST);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_TRUE(Near(target.Pixel(0, i, 0), scene.Colour(pixels[i]), tolerance)) << "pixel " << i;
            // Position and depth are copies, not calculations, so they are compared exactly, while
            // the colour is given a tolerance.
            EXPECT_TRUE(Near(target.Pixel(1, i, 0), glm::vec4(pixels[i].position, 1.0f), 0.0f)) << "pixel " << i;
            EXPECT_EQ(target.Depth(i, 0), pixels[i].depth) << "pixel " << i;
        }
    }
};

TEST_F(LightPassProgram, PointLightsFallLinearlyToNothingAtScaleX)
{
    LightScene scene;
    // A light at the origin with a reach of 4 and intensity 2, so the pixel at x = 1 receives 0.75
    // * 2 = 1.5 times its diffuse and specular terms.
    scene.points.push_back({glm::vec3(0.0f), glm::vec3(1.0f, 0.5f, 0.25f), glm::vec3(0.5f), 4.0f, 2.0f});
    const glm::vec4 albedo(0.5f, 0.6f, 0.7f, 0.8f);
    std::vector<GPixel> pixels;
    // At, inside and beyond the light's reach, facing it, plus one lit from the side.
    for (float x : {0.5f, 1.0f, 2.5f, 3.999f, 4.0f, 6.0f})
        pixels.push_back({glm::vec3(x, 0, 0), glm::vec3(-1, 0, 0), albedo, glm::vec3(0.01f, 0.02f, 0.03f), x / 10});
    // Here the direction to the light and the normal meet at a dot product of 0.5, and the
    // distance is sqrt(2), so both the angle and the falloff reduce the light.
    pixels.push_back({glm::vec3(1, 1, 0), glm::normalize(glm::vec3(-1, 0, 1)), albedo, glm::vec3(0.0f), 0.9f});
    Check(scene, pixels);
    EXPECT_GT(scene.Colour(pixels[3]).r, 0.01f) << "the fixture lights just inside the reach";
    // At x = 4 the attenuation is exactly 0, which leaves the emissive colour alone and allows an
    // exact comparison.
    EXPECT_EQ(scene.Colour(pixels[4]), glm::vec4(0.01f, 0.02f, 0.03f, 1.0f)) << "nothing at scaleX";

    // Uses pixels well inside the reach again, so intensity is what removes the light and not
    // distance.
    scene.points[0].intensity = 0.0f;
    Check(scene, pixels);
    EXPECT_EQ(scene.Colour(pixels[1]), glm::vec4(0.01f, 0.02f, 0.03f, 1.0f)) << "nothing at intensity 0";
}

TEST_F(LightPassProgram, DirectionalShadowsFilterNineTapsInTheCascadeOfTheViewDepth)
{
    LightScene scene;
    scene.directional.push_back({glm::vec3(0, -1, 0), glm::vec3(0.1f), glm::vec3(0.6f), glm::vec3(0.3f)});
    // The view matrix stays the identity, so the depth that picks a cascade is the absolute z of
    // the point. The ends of 0.2, 0.4 and 0.6 are chosen against the z values in the pixel list.
    scene.viewPos = glm::vec3(0.0f, 5.0f, 0.0f);
    scene.cascadeEnds[0] = 0.2f;
    scene.cascadeEnds[1] = 0.4f;
    scene.cascadeEnds[2] = 0.6f;
    // Cascade 0 stretches depth, so that a point inside it can lie beyond the far plane.
    scene.lightSpace[0] = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, 12.0f));
    scene.maps[0] = std::vector<float>(16, 0.0f); // everything before its far plane in shadow
    // Cascade 1 shadows a 2 x 2 block of the nine taps around texel (1, 2).
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            scene.maps[1][j * 4 + i] = i <= 1 && j >= 2 ? 0.0f : 1.0f;
    // Cascade 2 is clear.

    const glm::vec4 albedo(0.5f, 0.5f, 0.5f, 0.6f);
    // The light shines straight down, so this normal gives a dot product of 1 and the smallest
    // bias, 0.005.
    const glm::vec3 up(0, 1, 0);
    // x and y land on texel (1, 2) of the 4 x 4 maps.
    auto at = [](float z) { return glm::vec3(-0.25f, 0.25f, z); };
    // The position -0.25, 0.25 maps to 0.375, 0.625 and so to texel (1, 2). Its taps span columns
    // 0 to 2 and rows 1 to 3, of which columns 0 and 1 in rows 2 and 3 are dark, hence four of
    // nine. The checks after the draw use indices 0 and 2, so keep the order.
    std::vector<GPixel> pixels = {
        {at(0.05f), up, albedo},  // cascade 0: fully shadowed
        {at(0.12f), up, albedo},  // cascade 0, p.z = 1.22 beyond the far plane: lit
        {at(0.3f), up, albedo},   // cascade 1: four of nine taps
        {at(-0.3f), up, albedo},  // cascade 1 by distance, whichever side
        {at(0.5f), up, albedo},   // cascade 2: lit
        {at(0.9f), up, albedo},   // past the last cascade: lit
        {at(0.3f), glm::normalize(glm::vec3(0.3f, 1.0f, 0.0f)), albedo},  // a larger bias
        {at(0.5f), up, albedo, glm::vec3(0.0f), 0.5f, glm::vec3(0.0f, 1.0f, 0.5f), glm::vec3(0.2f, 0.1f, 0.05f),
         glm::vec3(0.0f)},  // rim falloff
        {at(0.5f), up, albedo, glm::vec3(0.0f), 0.5f, glm::vec3(0.0f), glm::vec3(0.0f),
         glm::vec3(0.3f, 0.2f, 0.1f)},  // silhouette added
    };
    Check(scene, pixels);
    // The fixture reaches the branches it means to: full shadow, and four taps of nine.
    EXPECT_EQ(scene.Colour(pixels[0]), glm::vec4(0, 0, 0, 1));
    // The same scene with cascade 1 emptied gives the unshadowed colour. The shadow scales the
    // whole directional term and this pixel has no other light, so four dark taps of nine must
    // leave exactly 5 / 9 of it.
    LightScene clear = scene;
    clear.maps[1] = std::vector<float>(16, 1.0f);
    EXPECT_NEAR(scene.Colour(pixels[2]).r, clear.Colour(pixels[2]).r * 5.0f / 9.0f, 1e-5f);
}
