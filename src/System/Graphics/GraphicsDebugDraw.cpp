/*
 * Collects debug lines, cubes and circles in CPU-side queues and draws them later with one shader
 * program. The Draw calls only append, so they issue no GL calls; RenderAllPrimitives uploads each
 * entry in turn and draws it, leaving the queues as they were so another view can draw the same
 * shapes. Entries pile up until ClearDebugQueues empties all the queues together. Cube flags and
 * circle on-top marks live in vectors beside their shapes, and indices must stay in step across
 * them.
 */
#include "System/Graphics/Graphics.h"

#include <GL/glew.h>

#include <cmath>

namespace OrvaneEngine
{
namespace
{
// Upload and draw one run of points through the bound buffer at attribute 0.
void UploadPoints(const Vec3* points, std::size_t count)
{
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(Vec3)), points, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The attribute remembers the buffer bound at this call, so it is set again on each upload as
    // drawing moves between m_lineBuffer and m_cubeBuffer.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
}

void DepthFor(bool onTop)
{
    glDepthFunc(onTop ? GL_ALWAYS : GL_LESS);
}
}
// One entry is its colour followed by its points in the flat data array, and starts holds the
// colour's index. Two lines queued into an empty store take slots 0 to 2 and 3 to 5, so starts
// holds 0 and 3.
void Graphics::DebugEntries::Add(const Vec3& colour, const Vec3* points, std::size_t count, bool top)
{
    starts.push_back(data.size());
    data.push_back(colour);
    // The points must not lie inside data itself: the insert may move the storage while reading
    // them.
    data.insert(data.end(), points, points + count);
    onTop.push_back(top);
}

void Graphics::DebugEntries::Clear()
{
    data.clear();
    starts.clear();
    onTop.clear();
}

void Graphics::DrawLine(Vec3 from, Vec3 to, Vec3 colour, bool onTop)
{
    const Vec3 points[2] = {from, to};
    m_debugLines.Add(colour, points, 2, onTop);
}

// GL_LINES takes the points two by two, so an odd last point is not drawn.
void Graphics::DrawLinePairs(std::vector<Vec3> points, Vec3 colour, bool onTop)
{
    m_debugLines.Add(colour, points.data(), points.size(), onTop);
}

void Graphics::DrawDebugCube(std::vector<Vec3> corners, Vec3 colour, bool filled, bool extra, bool onTop)
{
    // The index table reaches all eight corners; fewer would draw from past the upload.
    if (corners.size() < 8)
        return;
    m_debugCubes.Add(colour, corners.data(), 8, onTop);
    // Two flags per cube, pushed only once the cube is accepted: the filled flag of cube i sits at
    // 2 * i, so the third cube's is at 4.
    m_debugCubeFlags.push_back(filled);
    m_debugCubeFlags.push_back(extra);
}

void Graphics::DrawCircle(Vec3 centre, float radius, int step, Vec3 colour, float angle, bool aroundX, bool aroundY,
                          bool aroundZ, bool onTop)
{
    // The axis flags go in as Z, Y, X because a circle around Z lies in the XY plane, around Y in
    // XZ and around X in YZ.
    m_debugCircles.push_back({centre, colour, radius, step, angle, aroundZ, aroundY, aroundX});
    m_debugCircleOnTop.push_back(onTop);
}

void Graphics::Draw3DCircle(Vec3 centre, float radius, int step, Vec3 colour, float angle, bool onTop)
{
    DrawCircle(centre, radius, step, colour, angle, true, true, true, onTop);
}

void Graphics::DrawGrid()
{
    DrawLinePairs(m_gridPoints, Vec3(0.5f, 0.5f, 0.5f), false);
}

void Graphics::CirclePoints(const DebugCircle& circle, int plane)
{
    m_circleScratch.clear();
    const Vec3& c = circle.centre;
    const float r = circle.radius;
    // Angles are whole degrees and step must be positive, or the loop would not advance;
    // RenderAllPrimitives skips other steps. With angle 360 and step 90 the points fall at 0, 90,
    // 180 and 270, and the line loop joins the last to the first.
    for (int a = 0; static_cast<float>(a) < circle.angle; a += circle.step)
    {
        const float t = static_cast<float>(a) * 3.1415927f / 180.0f;
        const float u = r * std::cos(t);
        const float v = r * std::sin(t);
        if (plane == 0)
            m_circleScratch.emplace_back(c.x + u, c.y + v, c.z);
        else if (plane == 1)
            m_circleScratch.emplace_back(c.x + u, c.y, c.z + v);
        else
            m_circleScratch.emplace_back(c.x, c.y + u, c.z + v);
    }
    // An arc closes through its centre.
    if (circle.angle != 360.0f)
        m_circleScratch.push_back(c);
}

void Graphics::RenderAllPrimitives(const Mat4x4& view, const Mat4x4& projection)
{
    ShaderProgram& program = Program(BuiltinProgram::Primitive);
    program.EnableShader();
    // The view and projection are the same for every entry: set once.
    glUniformMatrix4fv(glGetUniformLocation(program(), "view"), 1, GL_FALSE, view.m);
    glUniformMatrix4fv(glGetUniformLocation(program(), "projection"), 1, GL_FALSE, projection.m);
    const GLint colour = glGetUniformLocation(program(), "colour");
    glBindVertexArray(m_debugVao);

    // Lines from the last queued to the first.
    glBindBuffer(GL_ARRAY_BUFFER, m_lineBuffer);
    // Testing before decrementing lets an unsigned index reach 0 without wrapping: three entries
    // give 2, 1, 0 and an empty queue gives none.
    for (std::size_t i = m_debugLines.Count(); i-- > 0;)
    {
        DepthFor(m_debugLines.onTop[i]);
        glUniform3fv(colour, 1, &m_debugLines.Colour(i).x);
        UploadPoints(m_debugLines.Points(i), m_debugLines.PointCount(i));
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(m_debugLines.PointCount(i)));
    }

    // Cubes in queue order, their faces or their triangles' edges.
    if (m_debugCubes.Count() > 0)
    {
        // The bound vertex array records this binding, so it must follow glBindVertexArray.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_elementBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, m_cubeBuffer);
        for (std::size_t i = 0; i < m_debugCubes.Count(); ++i)
        {
            DepthFor(m_debugCubes.onTop[i]);
            glPolygonMode(GL_FRONT_AND_BACK, m_debugCubeFlags[2 * i] ? GL_FILL : GL_LINE);
            glUniform3fv(colour, 1, &m_debugCubes.Colour(i).x);
            UploadPoints(m_debugCubes.Points(i), 8);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(kCubeIndices.size()), GL_UNSIGNED_INT, nullptr);
        }
        // Polygon mode is global state: left at GL_LINE, later full-screen quads would be drawn as
        // outlines.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }

    // Circles in queue order, one loop per chosen plane; a step below 1 draws nothing.
    glBindBuffer(GL_ARRAY_BUFFER, m_lineBuffer);
    for (std::size_t i = 0; i < m_debugCircles.size(); ++i)
    {
        const DebugCircle& circle = m_debugCircles[i];
        if (circle.step <= 0)
            continue;
        DepthFor(m_debugCircleOnTop[i]);
        glUniform3fv(colour, 1, &circle.colour.x);
        // The order must match the plane numbers CirclePoints tests: 0 for XY, 1 for XZ, 2 for YZ.
        const bool planes[3] = {circle.xy, circle.xz, circle.yz};
        for (int plane = 0; plane < 3; ++plane)
        {
            if (!planes[plane])
                continue;
            CirclePoints(circle, plane);
            UploadPoints(m_circleScratch.data(), m_circleScratch.size());
            glDrawArrays(GL_LINE_LOOP, 0, static_cast<GLsizei>(m_circleScratch.size()));
        }
    }
    glDepthFunc(GL_LESS);
    glBindVertexArray(0);
}

void Graphics::ClearDebugQueues()
{
    m_debugLines.Clear();
    m_debugCubes.Clear();
    m_debugCubeFlags.clear();
    m_debugCircles.clear();
    m_debugCircleOnTop.clear();
}
}
