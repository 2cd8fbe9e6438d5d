#include "System/Graphics/Graphics.h"

namespace OrvaneEngine
{
void Graphics::DebugEntries::Add(const Vec3& colour, const Vec3* points, std::size_t count, bool top)
{
    starts.push_back(data.size());
    data.push_back(colour);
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
    m_debugCubeFlags.push_back(filled);
    m_debugCubeFlags.push_back(extra);
}

void Graphics::DrawCircle(Vec3 centre, float radius, int step, Vec3 colour, float angle, bool aroundX, bool aroundY,
                          bool aroundZ, bool onTop)
{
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

void Graphics::ClearDebugQueues()
{
    m_debugLines.Clear();
    m_debugCubes.Clear();
    m_debugCubeFlags.clear();
    m_debugCircles.clear();
    m_debugCircleOnTop.clear();
}
}
