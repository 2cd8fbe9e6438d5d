/*
 * Gives tests a read-mostly view of a renderer's private state: stateless functions take the
 * renderer as an argument and hand back its members, either as live references or as copies. Tests
 * drive the renderer, then look here at its programs, buffers, culling proxies and queued debug
 * shapes. Proxies can be seen from two sides, through the id map and through the tree itself, so
 * the two can be compared. A free helper at the end reads a GL buffer back as floats, which needs
 * a current context.
 */
#pragma once

#include "System/Graphics/Graphics.h"

#include <GL/glew.h>

#include <array>
#include <string>
#include <vector>

// The renderer's inside as its tests read it. It has to be the renderer's friend, so it
// lives in the engine's namespace; tests reach it as OrvaneTest::Internals.
namespace OrvaneEngine
{
// Members returned by reference keep following the renderer, so a test that compares before and
// after has to copy them first; those returned by value are snapshots.
struct GraphicsInternals
{
    static const ShaderProgram& Program(const Graphics& g, BuiltinProgram p)
    {
        // The enum's value is the index, unchecked, so p has to name a program that the array
        // really holds.
        return g.m_programs[static_cast<std::size_t>(p)];
    }
    static const std::vector<ShaderProgram>& ForwardPrograms(const Graphics& g) { return g.m_forwardPrograms; }
    static const FrameBufferObject& Present(const Graphics& g) { return g.m_presentTarget; }
    static const FrameBufferObject& Composite(const Graphics& g) { return g.m_compositeTarget; }
    static unsigned ElementBuffer(const Graphics& g) { return g.m_elementBuffer; }
    static unsigned LineBuffer(const Graphics& g) { return g.m_lineBuffer; }
    static unsigned CubeBuffer(const Graphics& g) { return g.m_cubeBuffer; }
    static unsigned DebugArray(const Graphics& g) { return g.m_debugVao; }
    static bool GuiVisible(const Graphics& g) { return g.m_guiVisible; }
    static std::array<float, 4> FramedViewport(const Graphics& g)
    {
        // Copied float by float into an array, so the result compares with == and stays as it was
        // when the renderer frames another viewport.
        return {g.m_framedViewport[0], g.m_framedViewport[1], g.m_framedViewport[2], g.m_framedViewport[3]};
    }
    static Vec2 ClientSize(const Graphics& g) { return g.m_windowClientSize; }
    static std::array<Vec2, 2> EditorViewport(const Graphics& g)
    {
        // Element 0 is the position and element 1 the size, not two corners.
        return {g.m_editorViewportPosition, g.m_editorViewportSize};
    }
    static const std::vector<unsigned>& Cameras(const Graphics& g) { return g.m_cameras; }
    static const std::vector<GUIObject*>& GuiObjects(const Graphics& g) { return g.m_guiObjects; }
    static bool GuiSorted(const Graphics& g) { return g.m_guiSorted.load(); }
    static bool StaticRefreshPending(const Graphics& g) { return g.m_staticRefreshPending; }
    static std::string PendingSkybox(const Graphics& g, int slot) { return g.m_pendingSkyboxes[slot]; }
    static std::size_t SceneBufferCount(const Graphics& g) { return g.m_sceneBuffers.size(); }
    // The index is unchecked and has to be below SceneBufferCount.
    static unsigned SceneFrameBuffer(const Graphics& g, std::size_t i) { return g.m_sceneBuffers[i].frameBuffer; }

    // The proxy a mesh renderer has in the dynamic (or static) tree; null when none.
    static DynamicAabbTree::Node* Proxy(Graphics& g, unsigned id, bool inStatic)
    {
        auto& map = inStatic ? g.m_staticProxies : g.m_dynamicProxies;
        // A lookup with find, because operator[] would add a null entry for an unknown id and so
        // change what ProxyCount reports.
        const auto found = map.find(id);
        return found == map.end() ? nullptr : found->second;
    }
    static std::size_t ProxyCount(const Graphics& g, bool inStatic)
    {
        // Counts the entries of the id map, not the leaves of the tree; comparing it with the size
        // of Leaves shows whether the two agree.
        return (inStatic ? g.m_staticProxies : g.m_dynamicProxies).size();
    }
    // The keys of every leaf of a tree, found by a box around everything.
    static std::vector<unsigned> Leaves(Graphics& g, bool inStatic)
    {
        DynamicAabbTree& tree = inStatic ? g.m_staticTree : g.m_dynamicTree;
        std::vector<unsigned> keys;
        // The order is whatever the tree's query yields and depends on its shape, so keys should
        // be compared without regard to order.
        for (const auto& [value, key] : tree.Query(AABB(Vec3(0, 0, 0), Vec3(1e9f, 1e9f, 1e9f))))
            keys.push_back(key);
        return keys;
    }
    static AABB CullingBox(const MeshRenderer& renderer) { return Graphics::CullingBox(renderer); }
    static DynamicAabbTree& Tree(Graphics& g, bool inStatic) { return inStatic ? g.m_staticTree : g.m_dynamicTree; }

    static void RenderAllPrimitives(Graphics& g, const Mat4x4& view, const Mat4x4& projection)
    {
        g.RenderAllPrimitives(view, projection);
    }
    static void ClearDebugQueues(Graphics& g) { g.ClearDebugQueues(); }
    static std::size_t QueuedLines(const Graphics& g) { return g.m_debugLines.Count(); }
    static std::vector<Vec3> QueuedLinePoints(const Graphics& g, std::size_t entry)
    {
        // The queue gives a pointer to the entry's first point and a count; copying the range
        // keeps the result valid after ClearDebugQueues. The entry has to be below QueuedLines.
        const Vec3* points = g.m_debugLines.Points(entry);
        return std::vector<Vec3>(points, points + g.m_debugLines.PointCount(entry));
    }
    static Vec3 QueuedLineColour(const Graphics& g, std::size_t entry) { return g.m_debugLines.Colour(entry); }
    static std::size_t QueuedCubes(const Graphics& g) { return g.m_debugCubes.Count(); }
    static std::vector<bool> CubeFlags(const Graphics& g) { return g.m_debugCubeFlags; }
    static std::size_t QueuedCircles(const Graphics& g) { return g.m_debugCircles.size(); }
    static bool QueuedLineOnTop(const Graphics& g, std::size_t entry) { return g.m_debugLines.onTop[entry]; }
    static std::vector<Vec3> QueuedCubeCorners(const Graphics& g, std::size_t entry)
    {
        const Vec3* points = g.m_debugCubes.Points(entry);
        return std::vector<Vec3>(points, points + g.m_debugCubes.PointCount(entry));
    }
    static Vec3 QueuedCubeColour(const Graphics& g, std::size_t entry) { return g.m_debugCubes.Colour(entry); }
    static bool QueuedCubeOnTop(const Graphics& g, std::size_t entry) { return g.m_debugCubes.onTop[entry]; }
    // A queued circle as DrawCircle took it.
    struct Circle
    {
        Vec3 centre;
        Vec3 colour;
        float radius;
        int step;
        float angle;
        bool aroundX;
        bool aroundY;
        bool aroundZ;
        bool onTop;
    };
    static Circle QueuedCircle(const Graphics& g, std::size_t entry)
    {
        const Graphics::DebugCircle& c = g.m_debugCircles[entry];
        // The plane flags are turned into axes: a circle in the yz plane runs around x, one in xz
        // around y, one in xy around z. The on-top flag comes from a separate list that shares the
        // circle's index, so both lists have to stay in step. The values fill Circle by position,
        // so reordering its fields would mix them up.
        return {c.centre, c.colour, c.radius, c.step, c.angle, c.yz, c.xz, c.xy, g.m_debugCircleOnTop[entry]};
    }
};
}

namespace OrvaneTest
{
using Internals = OrvaneEngine::GraphicsInternals;

// The floats a GL buffer holds now.
inline std::vector<float> BufferFloats(GLenum target, GLuint buffer)
{
    // Stays 0 when the query fails, for instance for buffer 0, and the result is then an empty
    // vector.
    GLint bytes = 0;
    glBindBuffer(target, buffer);
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &bytes);
    // The size comes in bytes: 48 bytes make 12 floats.
    std::vector<float> values(static_cast<std::size_t>(bytes) / sizeof(float));
    glGetBufferSubData(target, 0, bytes, values.data());
    // Leaves nothing bound to the target rather than what was bound before, so a caller has to
    // bind its own buffer again. For GL_ELEMENT_ARRAY_BUFFER the binding belongs to the current
    // vertex array object, which loses its element buffer here if one is bound.
    glBindBuffer(target, 0);
    return values;
}
}
