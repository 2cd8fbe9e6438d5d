#pragma once

#include "Components/Mesh.h"
#include "System/Graphics/Model.h"

#include <memory>
#include <string>
#include <vector>

namespace OrvaneTest
{
// Meshes made from vertex lists, uploaded, kept until the scene goes. Sizes are in world
// units: the renderer draws model files at 1/40 of their units. Faces are wound the way
// the importer leaves them for the engine's mirrored view (clockwise seen from outside).
class SceneMeshes
{
public:
    ~SceneMeshes()
    {
        for (auto& mesh : m_meshes)
            mesh->Unload();
    }

    // A box of the given half extents around the origin.
    const OrvaneEngine::Mesh* Box(const std::string& name, const OrvaneEngine::Vec3& half)
    {
        std::vector<OrvaneEngine::Vertex> vertices;
        std::vector<unsigned> indices;
        BoxFaces(half, vertices, indices);
        return Add(name, std::move(vertices), std::move(indices));
    }

    // The same box not uploaded, for a resource manager to take and finish.
    static OrvaneEngine::Mesh BoxResource(const std::string& name, const OrvaneEngine::Vec3& half)
    {
        std::vector<OrvaneEngine::Vertex> vertices;
        std::vector<unsigned> indices;
        BoxFaces(half, vertices, indices);
        static OrvaneEngine::Model model;
        return std::move(*Make(model, name, std::move(vertices), std::move(indices)));
    }

    // A square in the XZ plane facing +y.
    const OrvaneEngine::Mesh* Ground(const std::string& name, float half)
    {
        using OrvaneEngine::Vec3;
        std::vector<OrvaneEngine::Vertex> vertices;
        std::vector<unsigned> indices;
        Face(vertices, indices, Vec3(0, 0, 0), Vec3(0, 0, half), Vec3(half, 0, 0), Vec3(0, 1, 0));
        return Add(name, std::move(vertices), std::move(indices));
    }

private:
    static constexpr float kFileUnits = 40.0f;

    static void BoxFaces(const OrvaneEngine::Vec3& half, std::vector<OrvaneEngine::Vertex>& vertices,
                         std::vector<unsigned>& indices)
    {
        using OrvaneEngine::Vec3;
        const Vec3 axes[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
        for (int a = 0; a < 3; ++a)
            for (float sign : {1.0f, -1.0f})
            {
                const Vec3 n = axes[a] * sign;
                const Vec3 u = axes[(a + 1) % 3] * sign, v = axes[(a + 2) % 3];
                Face(vertices, indices, Scale(n, half), Scale(u, half), Scale(v, half), n);
            }
    }

    static OrvaneEngine::Vec3 Scale(const OrvaneEngine::Vec3& a, const OrvaneEngine::Vec3& b)
    {
        return {a.x * b.x, a.y * b.y, a.z * b.z};
    }

    // The quad centre +- u +- v (u x v along n), as two triangles wound clockwise from n.
    static void Face(std::vector<OrvaneEngine::Vertex>& vertices, std::vector<unsigned>& indices,
                     const OrvaneEngine::Vec3& centre, const OrvaneEngine::Vec3& u, const OrvaneEngine::Vec3& v,
                     const OrvaneEngine::Vec3& n)
    {
        const unsigned base = static_cast<unsigned>(vertices.size());
        const OrvaneEngine::Vec3 corners[4] = {centre - u - v, centre + u - v, centre + u + v, centre - u + v};
        const OrvaneEngine::Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i)
            vertices.push_back({corners[i] * kFileUnits, n, uv[i]});
        for (unsigned i : {0u, 2u, 1u, 0u, 3u, 2u})
            indices.push_back(base + i);
    }

    static std::unique_ptr<OrvaneEngine::Mesh> Make(OrvaneEngine::Model& model, const std::string& name,
                                                    std::vector<OrvaneEngine::Vertex> vertices,
                                                    std::vector<unsigned> indices)
    {
        const OrvaneEngine::AABB bounds = OrvaneEngine::Mesh::BoundsOf(vertices);
        // Unskinned, but every attribute reads within its buffer.
        std::vector<OrvaneEngine::VertexBoneData> bones(vertices.size());
        return std::make_unique<OrvaneEngine::Mesh>(model, name, std::move(vertices), std::move(indices),
                                                    std::move(bones), std::vector<OrvaneEngine::BoneInfo>{},
                                                    std::vector<OrvaneEngine::PhysicalTriangleMesh>{},
                                                    std::map<std::string, unsigned>{}, OrvaneEngine::Mat4x4(), bounds);
    }

    const OrvaneEngine::Mesh* Add(const std::string& name, std::vector<OrvaneEngine::Vertex> vertices,
                                  std::vector<unsigned> indices)
    {
        m_meshes.push_back(Make(m_model, name, std::move(vertices), std::move(indices)));
        m_meshes.back()->setupMesh();
        return m_meshes.back().get();
    }

    OrvaneEngine::Model m_model;
    std::vector<std::unique_ptr<OrvaneEngine::Mesh>> m_meshes;
};
}
