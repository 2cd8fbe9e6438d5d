#pragma once

#include "System/General/PhysicalMesh.h"
#include "System/Graphics/AnimationData.h"
#include "System/Graphics/Bone.h"
#include "System/Graphics/MeshData.h"
#include "System/Graphics/Resource.h"
#include "System/Math/AABB.h"
#include "System/Math/Mat4x4.h"

#include <map>
#include <string>
#include <vector>

namespace OrvaneEngine
{
class Model;

// One mesh of a model, a resource of its own under its node's name: vertices, indices,
// bone weights and bone matrices, the collision triangles of collision meshes, and the GL
// buffers built from them in PostLoad.
class Mesh : public Resource
{
public:
    Mesh() = default;
    explicit Mesh(const std::string& path);
    // Keeps the collision records only for collision meshes (a name with "Col", and a few
    // level parts), so other meshes carry no tree.
    Mesh(Model& model, const std::string& name, std::vector<Vertex> vertices, std::vector<unsigned> indices,
         std::vector<VertexBoneData> boneData, std::vector<BoneInfo> boneInfos,
         std::vector<PhysicalTriangleMesh> triangles, std::map<std::string, unsigned> boneMap, Mat4x4 transform,
         AABB bounds);
    Mesh(Mesh&&) noexcept = default;
    Mesh& operator=(Mesh&&) noexcept = default;
    // The GL objects are left to Unload.
    ~Mesh() override = default;

    void Load(const std::string&) override {}
    // Deletes the GL objects.
    void Unload() override;
    // Builds the GL objects.
    void PostLoad(ResourceManager*) override { setupMesh(); }

    void setupMesh();
    // The caller binds the vertex array and the program.
    void Draw() const;

    const std::vector<Vertex>& GetVertices() const { return m_vertices; }
    const std::vector<unsigned>& GetIndices() const { return m_indices; }
    const std::vector<VertexBoneData>& GetBoneData() const { return m_boneData; }
    const std::vector<BoneInfo>& GetBoneInfos() const { return m_boneInfos; }
    const std::map<std::string, unsigned>& GetBoneMap() const { return m_boneMap; }
    const PhysicalMesh& GetTriangles() const { return m_physicalMesh; }
    std::vector<Triangle> GetOnlyTriangles() const;

    // Whether a mesh of that name keeps collision triangles.
    static bool KeepsCollision(const std::string& name);
    // The collision record of one face: its corners at the model scale, in face order,
    // and their box, no thinner than 0.001 on any axis.
    static PhysicalTriangleMesh MakeTriangleRecord(const Vec3& a, const Vec3& b, const Vec3& c);
    // The true box of the positions.
    static AABB BoundsOf(const std::vector<Vertex>& vertices);
    // Every third index starts a face; a last short run starts none.
    static std::vector<PhysicalTriangleMesh> MakeTriangleRecords(const std::vector<Vertex>& vertices,
                                                                 const std::vector<unsigned>& faceIndices);
    const Mat4x4& GetTransform() const { return m_transform; }
    const AABB& GetBounds() const { return m_bounds; }
    const std::string& GetMeshName() const { return m_meshName; }
    const std::string& GetMaterialName() const { return m_materialName; }
    void SetMaterialName(const std::string& name) { m_materialName = name; }
    // The model the mesh belongs to.
    const std::string& GetModelName() const { return m_modelName; }
    void SetModelName(const std::string& name) { m_modelName = name; }

    unsigned GetVAO() const { return m_vao; }
    unsigned GetVBO() const { return m_vbo; }
    unsigned GetEBO() const { return m_ebo; }
    unsigned GetBoneBuffer() const { return m_boneBuffer; }

    // The skinning matrices, one per bone info, for the model's animation at frame
    // animA.start + timeA blended per bone with frame animB.start + timeB (NaN: none).
    std::vector<Mat4x4> BoneTransform(const Model& model, float timeA, const AnimationData& animA,
                                      const std::map<std::string, float>& weightsA, float timeB,
                                      const AnimationData& animB,
                                      const std::map<std::string, float>& weightsB) const;
    void ReadNodeHeirarchy(std::vector<BoneInfo>& infos, const Model& model, float timeA, const Bone& bone,
                           const Mat4x4& parent, float timeB, const std::map<std::string, float>& weightsA,
                           const std::map<std::string, float>& weightsB) const;

private:
    std::vector<Vertex> m_vertices;
    std::vector<unsigned> m_indices;
    std::vector<VertexBoneData> m_boneData;
    std::vector<BoneInfo> m_boneInfos;
    std::map<std::string, unsigned> m_boneMap;
    PhysicalMesh m_physicalMesh;
    Mat4x4 m_transform;
    AABB m_bounds;
    std::string m_meshName;
    std::string m_materialName;
    std::string m_modelName;
    unsigned m_vao = 0;
    unsigned m_vbo = 0;
    unsigned m_ebo = 0;
    unsigned m_boneBuffer = 0;
};
}
