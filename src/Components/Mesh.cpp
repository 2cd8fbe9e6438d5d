/*
 * Keeps a mesh's geometry, bone weights and collision triangles, uploads the geometry to GL and
 * computes bone matrices for animation. The constructor only stores finished arrays; setupMesh
 * must upload them before Draw can use them. Separate helpers turn raw vertices into triangle
 * records and bounds. BoneTransform walks the model's skeleton from its root, blending two
 * animations on a copy of the bone list, so the mesh itself stays unchanged.
 */
#include "Components/Mesh.h"

#include "System/Graphics/Model.h"
#include "System/Math/Quaternion.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>

namespace OrvaneEngine
{
namespace
{
// Level meshes that serve mesh colliders without "Col" in their names.
constexpr std::array<const char*, 6> kCollisionMeshes = {"LevelSelect.FBX",  "LevelSelect.notfbx",
                                                         "LevelSelect.fbx",  "LevelSelect.NOTFBX",
                                                         "LevelPartGlass",   "LevelPart001"};

}

// The search is case-sensitive and matches anywhere, so "WallCol" and "Column" both pass while
// "wallcol" does not. Listed names must match in full.
bool Mesh::KeepsCollision(const std::string& name)
{
    if (name.find("Col") != std::string::npos)
        return true;
    for (const char* listed : kCollisionMeshes)
        if (name == listed)
            return true;
    return false;
}

namespace
{
void DeleteBuffer(unsigned& buffer)
{
    if (buffer != 0)
        glDeleteBuffers(1, &buffer);
    // Zeroing the caller's name lets Unload run again without deleting a name that GL may have
    // reused since.
    buffer = 0;
}

void DeleteVertexArray(unsigned& vao)
{
    if (vao != 0)
        glDeleteVertexArrays(1, &vao);
    vao = 0;
}

float WeightOf(const std::map<std::string, float>& weights, const std::string& name, float missing)
{
    const auto found = weights.find(name);
    return found == weights.end() ? missing : found->second;
}
}

// Keeps the strongest influences on a vertex. A weight of 0 marks a free slot, and the first free
// one is taken. Once all are full, the newcomer replaces the smallest only if it is larger: adding
// 0.25 to 0.4, 0.3, 0.2, 0.1 drops the 0.1, while another 0.1 would be ignored. The weights are
// not rescaled afterwards.
void VertexBoneData::Add(unsigned id, float weight)
{
    unsigned smallest = 0;
    for (unsigned slot = 0; slot < kSlots; ++slot)
    {
        if (weights[slot] == 0.0f)
        {
            ids[slot] = id;
            weights[slot] = weight;
            return;
        }
        if (weights[slot] < weights[smallest])
            smallest = slot;
    }
    if (weight > weights[smallest])
    {
        ids[smallest] = id;
        weights[smallest] = weight;
    }
}

Mesh::Mesh(const std::string& path) : Resource(FileName(path)), m_meshName(FileName(path))
{
}

// The arrays are taken by value and moved in, so a caller that gives them up avoids a copy. The
// body makes no GL calls.
Mesh::Mesh(Model&, const std::string& name, std::vector<Vertex> vertices, std::vector<unsigned> indices,
           std::vector<VertexBoneData> boneData, std::vector<BoneInfo> boneInfos,
           std::vector<PhysicalTriangleMesh> triangles, std::map<std::string, unsigned> boneMap, Mat4x4 transform,
           AABB bounds)
    : Resource(name), m_vertices(std::move(vertices)), m_indices(std::move(indices)),
      m_boneData(std::move(boneData)), m_boneInfos(std::move(boneInfos)), m_boneMap(std::move(boneMap)),
      m_transform(transform), m_bounds(bounds), m_meshName(name)
{
    // Only collision meshes keep their triangles; building the tree for the others would
    // be thrown away at once.
    if (KeepsCollision(name))
        m_physicalMesh = PhysicalMesh(triangles);
}

// Only the GL objects go; the arrays stay in memory, so setupMesh can upload them again.
void Mesh::Unload()
{
    DeleteBuffer(m_vbo);
    DeleteVertexArray(m_vao);
    DeleteBuffer(m_ebo);
    DeleteBuffer(m_boneBuffer);
}

void Mesh::setupMesh()
{
    // Frees the objects of an earlier upload, whose names would be overwritten below.
    Unload();
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glGenBuffers(1, &m_ebo);
    // Bound before the rest because the vertex array records the attribute layout and the element
    // buffer that follow.
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(Vertex)), m_vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_indices.size() * sizeof(unsigned)),
                 m_indices.data(), GL_STATIC_DRAW);

    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, texCoords)));

    glGenBuffers(1, &m_boneBuffer);
    // Each attribute pointer remembers the array buffer bound when it is set, so 0 to 2 keep
    // reading m_vbo while 3 and 4 read this one. Entry i of m_boneData therefore belongs to vertex
    // i.
    glBindBuffer(GL_ARRAY_BUFFER, m_boneBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_boneData.size() * sizeof(VertexBoneData)),
                 m_boneData.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(3);
    // The integer form keeps bone ids as integers in the shader; glVertexAttribPointer would
    // convert them to floats.
    glVertexAttribIPointer(3, 4, GL_INT, sizeof(VertexBoneData), reinterpret_cast<void*>(offsetof(VertexBoneData, ids)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(VertexBoneData),
                          reinterpret_cast<void*>(offsetof(VertexBoneData, weights)));
    glBindVertexArray(0);
}

// Binds nothing itself: the caller must have this mesh's vertex array bound, which brings the
// element buffer along. The null pointer is offset 0 in that buffer.
void Mesh::Draw() const
{
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_indices.size()), GL_UNSIGNED_INT, nullptr);
}

// Triangle and bounds are both in scaled units, unlike BoundsOf, which keeps the vertices' own.
// Corners (0, 0, 0), (40, 0, 0) and (0, 0, 80) become (0, 0, 0), (1, 0, 0) and (0, 0, 2), with
// centre (0.5, 0, 1) and half extents (0.5, 0.001, 1). The minimum keeps the box of a flat
// triangle from having no thickness.
PhysicalTriangleMesh Mesh::MakeTriangleRecord(const Vec3& a, const Vec3& b, const Vec3& c)
{
    constexpr float kModelScale = 0.025f;
    constexpr float kThinnest = 0.001f;
    PhysicalTriangleMesh record;
    const Vec3 p[3] = {a * kModelScale, b * kModelScale, c * kModelScale};
    record.triangle.ConstructTriangle(p[0], p[1], p[2]);
    Vec3 min = p[0];
    Vec3 max = p[0];
    for (const Vec3& q : p)
    {
        min = Vec3(std::min(min.x, q.x), std::min(min.y, q.y), std::min(min.z, q.z));
        max = Vec3(std::max(max.x, q.x), std::max(max.y, q.y), std::max(max.z, q.z));
    }
    const Vec3 half = (max - min) * 0.5f;
    record.bounds = AABB((min + max) * 0.5f, Vec3(std::max(std::fabs(half.x), kThinnest),
                                                  std::max(std::fabs(half.y), kThinnest),
                                                  std::max(std::fabs(half.z), kThinnest)));
    return record;
}

AABB Mesh::BoundsOf(const std::vector<Vertex>& vertices)
{
    Vec3 min(FLT_MAX, FLT_MAX, FLT_MAX);
    // The start must be -FLT_MAX: FLT_MIN is a tiny positive number and would win over a mesh
    // lying wholly at negative coordinates.
    Vec3 max(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const Vertex& v : vertices)
    {
        const Vec3& p = v.position;
        min = Vec3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
        max = Vec3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
    }
    const Vec3 half = (max - min) * 0.5f;
    return AABB((min + max) * 0.5f, Vec3(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)));
}

// Every index must be below vertices.size(); none is checked here.
std::vector<PhysicalTriangleMesh> Mesh::MakeTriangleRecords(const std::vector<Vertex>& vertices,
                                                            const std::vector<unsigned>& faceIndices)
{
    std::vector<PhysicalTriangleMesh> records;
    records.reserve(faceIndices.size() / 3);
    // Adding 2 to i, rather than subtracting it from the unsigned size, keeps an empty list from
    // wrapping round. One or two leftover indices are ignored: 7 indices give 2 records.
    for (std::size_t i = 0; i + 2 < faceIndices.size(); i += 3)
        records.push_back(MakeTriangleRecord(vertices[faceIndices[i]].position, vertices[faceIndices[i + 1]].position,
                                             vertices[faceIndices[i + 2]].position));
    return records;
}

// The triangles come from the collision records, not from m_indices, so a mesh that kept none
// returns an empty list.
std::vector<Triangle> Mesh::GetOnlyTriangles() const
{
    std::vector<Triangle> triangles;
    triangles.reserve(m_vertices.size() / 3);
    for (const PhysicalTriangleMesh& record : m_physicalMesh.GetTriangles())
        triangles.push_back(record.triangle);
    return triangles;
}

// Each time counts from its animation's start: start 100 and timeA 5 read the keys at 105. A NaN
// timeB stays NaN through the sum and switches the second animation off. The result follows the
// order of m_boneInfos, which is what the indices in m_boneMap refer to.
std::vector<Mat4x4> Mesh::BoneTransform(const Model& model, float timeA, const AnimationData& animA,
                                        const std::map<std::string, float>& weightsA, float timeB,
                                        const AnimationData& animB,
                                        const std::map<std::string, float>& weightsB) const
{
    std::vector<BoneInfo> infos = m_boneInfos;
    ReadNodeHeirarchy(infos, model, static_cast<float>(animA.start) + timeA, model.GetSkeleton(), Mat4x4(),
                      static_cast<float>(animB.start) + timeB, weightsA, weightsB);
    std::vector<Mat4x4> transforms;
    transforms.reserve(infos.size());
    for (const BoneInfo& info : infos)
        transforms.push_back(info.finalTransform);
    return transforms;
}

void Mesh::ReadNodeHeirarchy(std::vector<BoneInfo>& infos, const Model& model, float timeA, const Bone& bone,
                             const Mat4x4& parent, float timeB, const std::map<std::string, float>& weightsA,
                             const std::map<std::string, float>& weightsB) const
{
    // A node without animation keys keeps its local transform from the skeleton.
    Mat4x4 node = bone.local;
    const auto& channels = model.GetChannels();
    const auto channel = channels.find(bone.name);
    if (channel != channels.end() && channel->second.HasKeys())
    {
        const AnimationChannel& keys = channel->second;
        // A node the weights do not name plays the first animation alone.
        const float eA = WeightOf(weightsA, bone.name, 1.0f);
        const float eB = WeightOf(weightsB, bone.name, 0.0f);
        Vec3 sB(0, 0, 0);
        Vec3 pB(0, 0, 0);
        Quaternion rB;
        if (!std::isnan(timeB))
        {
            sB = InterpolateScaling(timeB, keys.scalings);
            pB = InterpolatePosition(timeB, keys.positions);
            rB = InterpolateRotation(timeB, keys.rotations);
        }
        // Scale and position are weighted sums, so the two weights should add up to 1: positions 4
        // and 8 at 0.75 and 0.25 give 5. Rotation uses eB alone, as the slerp fraction.
        const Vec3 s = InterpolateScaling(timeA, keys.scalings) * eA + sB * eB;
        const Quaternion r = Quaternion::Slerp(InterpolateRotation(timeA, keys.rotations), rB, eB);
        const Vec3 p = InterpolatePosition(timeA, keys.positions) * eA + pB * eB;
        Mat4x4 translation;
        translation.Translate(p);
        Mat4x4 scale;
        scale.Scale(s);
        node = translation * r.GetRotatationMatrix() * scale;
    }
    const Mat4x4 global = parent * node;
    const auto index = m_boneMap.find(bone.name);
    // A node that is not a bone of this mesh gets no matrix but still passes its transform on to
    // its children. Read from the right, the bone's offset applies first, then the animated chain,
    // then the model's global inverse.
    if (index != m_boneMap.end() && index->second < infos.size())
        infos[index->second].finalTransform = model.GetGlobalInverse() * global * infos[index->second].offset;
    // Children receive global, not finalTransform, so a parent's offset never enters their chain.
    for (const Bone& child : bone.children)
        ReadNodeHeirarchy(infos, model, timeA, child, global, timeB, weightsA, weightsB);
}
}
