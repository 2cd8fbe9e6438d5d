// Debug drawing: what the queues hold, the points each primitive uploads and the pixels it
// covers, drawn through the renderer's own pass on its own context.
#include "System/Graphics/Graphics.h"

#include "Support/EngineHost.h"
#include "Support/GraphicsInternals.h"
#include "Support/ProgramHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Runs the engine's debug drawing and checks it at three stages: the queued entries, the points
// left in the line buffer, and the pixels of a small float target. Tests queue shapes on the
// Graphics object of a started host, call Draw to render and empty the queues, then read back the
// result. Expected points and coverage are worked out separately by the helpers in this file. A
// test that needs the queues intact has to inspect them before drawing.
class DebugDraw : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with
        // m_graphics still null.
        if (!m_host.Start())
            FAIL() << "no display";
        m_graphics = m_host.engine->GetGraphics();
    }
    // Draws the queues with identity matrices, then empties them.
    void Draw()
    {
        const Mat4x4 identity;
        // With identity matrices the queued coordinates are already clip coordinates: -1 to 1
        // spans the target. The queues are emptied by hand because no engine frame runs here, and
        // old entries would otherwise be drawn again by the next call.
        Internals::RenderAllPrimitives(*m_graphics, identity, identity);
        Internals::ClearDebugQueues(*m_graphics);
    }
    // The points the last line or circle upload left in the line buffer.
    std::vector<Vec3> LastUpload()
    {
        // Three floats make a point, so a whole grid of 164 points reads back as 492 floats.
        const std::vector<float> floats = BufferFloats(GL_ARRAY_BUFFER, Internals::LineBuffer(*m_graphics));
        std::vector<Vec3> points;
        for (std::size_t i = 0; i + 2 < floats.size(); i += 3)
            points.emplace_back(floats[i], floats[i + 1], floats[i + 2]);
        return points;
    }

    EngineHost m_host;
    Graphics* m_graphics = nullptr;
};

void ExpectPoints(const std::vector<Vec3>& actual, const std::vector<Vec3>& expected)
{
    // A failed ASSERT leaves only this helper, before the loop can index past the shorter list;
    // the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-6f) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-6f) << "point " << i;
        EXPECT_NEAR(actual[i].z, expected[i].z, 1e-6f) << "point " << i;
    }
}

// A circle's points by its formula: 0 XY, 1 XZ, 2 YZ.
std::vector<Vec3> Arc(const Vec3& c, float r, int step, float angle, int plane)
{
    std::vector<Vec3> points;
    // The end angle itself gets no point: step 30 and angle 200 give 0, 30 and so on to 180, seven
    // points, and the centre makes eight. The step must be positive, as the loop advances by it.
    for (int a = 0; a < angle; a += step)
    {
        const float t = a * 3.1415927f / 180.0f;
        const float u = r * std::cos(t), v = r * std::sin(t);
        points.push_back(plane == 0 ? Vec3(c.x + u, c.y + v, c.z)
                                    : plane == 1 ? Vec3(c.x + u, c.y, c.z + v) : Vec3(c.x, c.y + u, c.z + v));
    }
    if (angle != 360.0f)
        points.push_back(c);
    return points;
}
}

TEST_F(DebugDraw, QueuesHoldTheColourFirstAndEmptyAfterEachFrame)
{
    Graphics& g = *m_graphics;
    g.DrawLine(Vec3(1, 2, 3), Vec3(4, 5, 6), Vec3(1, 0, 0), false);
    g.DrawLinePairs({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(1, 1, 0)}, Vec3(0, 1, 0), true);
    ASSERT_EQ(Internals::QueuedLines(g), 2u);
    ExpectPoints(Internals::QueuedLinePoints(g, 0), {Vec3(1, 2, 3), Vec3(4, 5, 6)});
    EXPECT_EQ(Internals::QueuedLineColour(g, 1).y, 1.0f);
    EXPECT_EQ(Internals::QueuedLinePoints(g, 1).size(), 4u);

    const std::vector<Vec3> corners = AABB(Vec3(0, 0, 0), Vec3(1, 2, 3)).GetEdgePoints();
    g.DrawDebugCube(corners, Vec3(0, 0, 1), true, false, false);
    g.DrawDebugCube(corners, Vec3(0, 0, 1), false, true, true);
    g.DrawDebugCube({Vec3(0, 0, 0)}, Vec3(0, 0, 1), true, true, true);
    EXPECT_EQ(Internals::QueuedCubes(g), 2u) << "a cube needs its eight corners";
    // Two flags are held for each accepted cube: true, false from the first call and false, true
    // from the second. The rejected one adds none.
    EXPECT_EQ(Internals::CubeFlags(g), (std::vector<bool>{true, false, false, true}));
    g.Draw3DCircle(Vec3(0, 0, 0), 1, 10, Vec3(1, 1, 1), 360, false);
    EXPECT_EQ(Internals::QueuedCircles(g), 1u);

    g.DrawGrid();
    // The whole grid is one entry, the third after the single line and the pairs.
    ASSERT_EQ(Internals::QueuedLines(g), 3u);
    EXPECT_EQ(Internals::QueuedLineColour(g, 2).x, 0.5f);
    // 41 values of i with two lines each make 164 points. Their order counts, since the comparison
    // goes index by index.
    std::vector<Vec3> grid;
    for (int i = -20; i <= 20; ++i)
        for (const Vec3& p : {Vec3(i, 0, -20), Vec3(i, 0, 20), Vec3(-20, 0, i), Vec3(20, 0, i)})
            grid.push_back(p);
    ExpectPoints(Internals::QueuedLinePoints(g, 2), grid);

    // A frame of the editor loop draws and empties them.
    m_host.Ticks(1);
    EXPECT_EQ(Internals::QueuedLines(g), 0u);
    EXPECT_EQ(Internals::QueuedCubes(g), 0u);
    EXPECT_EQ(Internals::QueuedCircles(g), 0u);
    EXPECT_TRUE(Internals::CubeFlags(g).empty());
}

TEST_F(DebugDraw, CirclesUploadTheirArcAndCloseThroughTheCentreUnlessWhole)
{
    Graphics& g = *m_graphics;
    const Vec3 centre(0.1f, 0.2f, 0.3f);
    struct Case
    {
        bool aroundX, aroundY, aroundZ;
        int step;
        float angle;
        // Each loop replaces the previous upload, so with several axes on only the final one can
        // be checked.
        int plane; // of the last loop drawn
    };
    const Case cases[] = {
        {false, false, true, 10, 90, 0},   // 9 arc points and the centre
        {false, false, true, 45, 360, 0},  // 8 points, no centre
        {false, true, false, 30, 200, 1},  // around y: the XZ plane
        {true, false, false, 7, 45, 2},    // around x: the YZ plane
        {true, true, true, 60, 360, 2},    // all three, YZ last
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " angle " << c.angle);
        g.DrawCircle(centre, 0.5f, c.step, Vec3(1, 1, 1), c.angle, c.aroundX, c.aroundY, c.aroundZ, false);
        Draw();
        ExpectPoints(LastUpload(), Arc(centre, 0.5f, c.step, c.angle, c.plane));
    }
    // Checks the helper itself: 0 to 80 degrees in tens is nine points, plus the centre.
    EXPECT_EQ(Arc(centre, 0.5f, 10, 90, 0).size(), 10u);

    // A step of 0 or less draws nothing: the line queued before stays the last upload.
    for (int step : {0, -5})
    {
        // A fresh line gives each pass known contents to compare with, in place of the arc left by
        // the cases above.
        g.DrawLine(Vec3(1, 1, 1), Vec3(2, 2, 2), Vec3(1, 0, 0), false);
        g.DrawCircle(centre, 0.5f, step, Vec3(1, 1, 1), 90, true, true, true, false);
        Draw();
        ExpectPoints(LastUpload(), {Vec3(1, 1, 1), Vec3(2, 2, 2)});
    }

    // The grid goes up whole.
    g.DrawGrid();
    Draw();
    EXPECT_EQ(LastUpload().size(), 164u);
}

TEST_F(DebugDraw, LinesGoLastQueuedFirstAndOnTopEntriesIgnoreDepth)
{
    Graphics& g = *m_graphics;
    FloatTarget target(8, 8);
    // Rows 2 and 5 through pixel centres, red queued before green on row 2.
    const float row2 = target.Centre(0, 2).y, row5 = target.Centre(0, 5).y;
    target.Begin();
    g.DrawLine(Vec3(-1, row2, 0), Vec3(1, row2, 0), Vec3(1, 0, 0), false);
    g.DrawLine(Vec3(-1, row2, 0), Vec3(1, row2, 0), Vec3(0, 1, 0), false);
    Draw();
    // Both lines cover the same pixels, so the colour that survives tells which was drawn last.
    EXPECT_TRUE(Near(target.Pixel(0, 3, 2), glm::vec4(1, 0, 0, 1), 0.0f)) << "the first queued is drawn last";

    // Everything nearer than the lines already: only the on-top one shows.
    target.Begin(glm::vec4(0.0f), 0.0f);
    // The depth buffer was just cleared to 0, the nearest value. Points at z = 0 land at window
    // depth 0.5 and fail a GL_LESS test, so whatever shows has ignored depth.
    glEnable(GL_DEPTH_TEST);
    g.DrawLine(Vec3(-1, row2, 0), Vec3(1, row2, 0), Vec3(1, 1, 0), false);
    g.DrawLine(Vec3(-1, row5, 0), Vec3(1, row5, 0), Vec3(0, 1, 1), true);
    const std::vector<Vec3> corners = AABB(Vec3(0, 0, 0), Vec3(0.3f, 0.3f, 0.3f)).GetEdgePoints();
    g.DrawDebugCube(corners, Vec3(1, 0, 1), true, false, false);
    Draw();
    EXPECT_TRUE(Near(target.Pixel(0, 3, 2), glm::vec4(0.0f), 0.0f)) << "behind the depth buffer";
    EXPECT_TRUE(Near(target.Pixel(0, 3, 5), glm::vec4(0, 1, 1, 1), 0.0f)) << "on top";
    // This pixel's centre is at 4.5 * 0.25 - 1 = 0.125 on both axes, within the cube's face, so it
    // would be magenta had the cube passed the depth test.
    EXPECT_TRUE(Near(target.Pixel(0, 4, 4), glm::vec4(0.0f), 0.0f)) << "a cube not on top is hidden too";
    // Read after an on-top line has been drawn, so a depth function left changed for it would show
    // here.
    GLint depthFunction = 0, polygonMode[2] = {};
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    EXPECT_EQ(depthFunction, GL_LESS) << "restored";
    EXPECT_EQ(polygonMode[0], GL_FILL);
    glDisable(GL_DEPTH_TEST);
}

namespace
{
// Distance from p to the segment a-b, in the plane.
float SegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b)
{
    const glm::vec2 ab = b - a;
    // Projects p onto the line and clamps to the ends. Cube edges that run along z collapse to a
    // point on screen; t = 0 then gives the distance to that point without dividing by zero.
    const float t = glm::dot(ab, ab) > 0 ? std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + t * ab));
}

// Twice the signed area of the triangle the two vectors span, positive when b lies
// counter-clockwise from a.
float Cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// How far inside triangle a, b, c the point lies (negative: outside); 0 for a flat one.
float Inside(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c)
{
    const float area = Cross(b - a, c - a);
    // Cube sides seen end-on project to zero area. They return -1, so they cannot make a pixel
    // count as covered, and no edge length below is zero.
    if (std::fabs(area) < 1e-6f)
        return -1.0f;
    const float s = area > 0 ? 1.0f : -1.0f;
    // The smallest signed distance to the three edge lines, with s cancelling the winding. For
    // corners (0,0), (1,0), (0,1) and p = (0.25, 0.25) the distances are 0.25, 0.35 and 0.25, so
    // the result is 0.25.
    return std::min({s * Cross(b - a, p - a) / glm::length(b - a), s * Cross(c - b, p - b) / glm::length(c - b),
                     s * Cross(a - c, p - c) / glm::length(a - c)});
}
}

TEST_F(DebugDraw, FilledCubesCoverTheirTrianglesAndUnfilledOnesOnlyTheirEdges)
{
    Graphics& g = *m_graphics;
    const unsigned table[36] = {1, 0, 4, 4, 5, 1, 2, 7, 5, 5, 6, 2, 3, 0, 1, 1, 2, 3,
                                2, 6, 7, 7, 3, 2, 5, 4, 7, 7, 6, 5, 4, 0, 3, 3, 7, 4};
    const std::vector<Vec3> corners = AABB(Vec3(0, 0, 0), Vec3(0.6f, 0.6f, 0.6f)).GetEdgePoints();
    // An odd size puts the middle pixel's centre at 4.5 * 2 / 9 - 1 = 0, exactly on the face
    // centre used at the end.
    const int size = 9;
    const float pixel = 2.0f / size;
    for (bool filled : {true, false})
    {
        SCOPED_TRACE(filled ? "filled" : "edges");
        FloatTarget target(size, size);
        target.Begin();
        g.DrawDebugCube(corners, Vec3(0.25f, 0.5f, 1.0f), filled, false, false);
        Draw();
        int checked = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const glm::vec2 p = target.Centre(x, y);
                // Taken over all twelve triangles: a positive deepest means at least one covers
                // the pixel, and nearestEdge includes the diagonals, which are triangle edges too.
                float nearestEdge = 1e9f, deepest = -1e9f;
                for (int t = 0; t < 12; ++t)
                {
                    glm::vec2 v[3];
                    for (int k = 0; k < 3; ++k)
                        v[k] = glm::vec2(corners[table[3 * t + k]].x, corners[table[3 * t + k]].y);
                    deepest = std::max(deepest, Inside(p, v[0], v[1], v[2]));
                    for (int k = 0; k < 3; ++k)
                        nearestEdge = std::min(nearestEdge, SegmentDistance(p, v[k], v[(k + 1) % 3]));
                }
                // Only pixels whose answer does not hang on rasterisation rules.
                bool drawn;
                // A pixel is 2 / 9 = 0.222 wide. Filled cubes skip centres within 0.011 of an
                // outline; unfilled ones skip those between 0.011 and 0.167 from an edge, where a
                // one-pixel line may or may not reach.
                if (filled && deepest > 0.05f * pixel)
                    drawn = true;
                else if (filled && deepest < -0.05f * pixel && nearestEdge > 0.05f * pixel)
                    drawn = false;
                else if (!filled && nearestEdge < 0.05f * pixel)
                    drawn = true;
                else if (!filled && nearestEdge > 0.75f * pixel)
                    drawn = false;
                else
                    continue;
                ++checked;
                const glm::vec4 expected = drawn ? glm::vec4(0.25f, 0.5f, 1.0f, 1.0f) : glm::vec4(0.0f);
                EXPECT_TRUE(Near(target.Pixel(0, x, y), expected, 0.0f)) << x << ", " << y;
            }
        // More than 27 of the 81 pixels must have been compared, or the loop could pass by
        // skipping nearly everything.
        EXPECT_GT(checked, size * size / 3) << "enough pixels have a clear answer";
    }
    // The face centre lies on the diagonal of the face's two triangles: drawn either way.
    FloatTarget target(size, size);
    target.Begin();
    g.DrawDebugCube(corners, Vec3(1, 1, 1), false, false, false);
    Draw();
    EXPECT_TRUE(Near(target.Pixel(0, 4, 4), glm::vec4(1.0f), 0.0f));
}
