#include "Components/Mesh.h"
#include "System/General/PhysicalMesh.h"
#include "System/Math/OBB.h"

#include "Support/MathSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace OrvaneEngine;
using namespace OrvaneTest;

TEST(PhysicalMesh, OneLeafPerRecordAndTheBoxAroundThemAll)
{
    const std::vector<PhysicalTriangleMesh> records = {
        Mesh::MakeTriangleRecord(Vec3(0, 0, 0), Vec3(40, 0, 0), Vec3(0, 40, 0)),
        Mesh::MakeTriangleRecord(Vec3(-80, 0, 0), Vec3(-40, 0, 0), Vec3(-80, -40, 40)),
    };
    PhysicalMesh mesh(records);
    EXPECT_EQ(mesh.GetTriangles().size(), 2u);
    const AABB& bounds = mesh.GetBounds();
    EXPECT_FLOAT_EQ(bounds.center.x - bounds.halfExtents.x, -2.0f);
    EXPECT_FLOAT_EQ(bounds.center.x + bounds.halfExtents.x, 1.0f);
    EXPECT_FLOAT_EQ(bounds.center.y + bounds.halfExtents.y, 1.0f);
    EXPECT_FLOAT_EQ(bounds.center.z + bounds.halfExtents.z, 1.0f);

    // Each leaf is keyed by its record's index.
    const auto hits = mesh.GetTree().Query(AABB(Vec3(-1.9f, -0.5f, 0.5f), Vec3(0.05f, 0.05f, 0.05f)));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].second, 1u);

    // Moving keeps the tree and the records.
    PhysicalMesh moved(std::move(mesh));
    EXPECT_EQ(moved.GetTriangles().size(), 2u);
    EXPECT_EQ(moved.GetTree().Query(AABB(Vec3(0.2f, 0.2f, 0), Vec3(0.01f, 0.01f, 0.01f))).size(), 1u);
    moved.Clear();
    EXPECT_TRUE(moved.GetTriangles().empty());
    EXPECT_TRUE(moved.GetTree().Query(AABB(Vec3(0, 0, 0), Vec3(10, 10, 10))).empty());
}

TEST(PhysicalMesh, NoRecordsGiveZeroBounds)
{
    const PhysicalMesh mesh(std::vector<PhysicalTriangleMesh>{});
    EXPECT_FLOAT_EQ(mesh.GetBounds().halfExtents.x, 0.0f);
    EXPECT_FLOAT_EQ(mesh.GetBounds().center.y, 0.0f);
    EXPECT_TRUE(mesh.GetTriangles().empty());
}

namespace
{
// The vertices of a grid of cells of 1 in the XZ plane, with a ridge along z = 0.
std::vector<PhysicalTriangleMesh> Terrain()
{
    std::vector<PhysicalTriangleMesh> records;
    auto height = [](int i, int j) { return j == 2 ? 0.5f : 0.1f * float(i % 2); };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            const Vec3 a(float(i) - 2, height(i, j), float(j) - 2), b(float(i) - 2, height(i, j + 1), float(j) - 1),
                c(float(i) - 1, height(i + 1, j + 1), float(j) - 1), d(float(i) - 1, height(i + 1, j), float(j) - 2);
            records.push_back(Mesh::MakeTriangleRecord(a * 40.0f, b * 40.0f, c * 40.0f));
            records.push_back(Mesh::MakeTriangleRecord(a * 40.0f, c * 40.0f, d * 40.0f));
        }
    return records;
}
}

// A world box against the placed mesh finds exactly the contacts of every triangle placed
// one by one (glm doing the placing), for a uniform scale, whose normals are reused, and a
// non-uniform one, whose planes are rebuilt.
TEST(PhysicalMesh, BoxContactsAreThoseOfEveryTriangleInTheWorld)
{
    const std::vector<PhysicalTriangleMesh> records = Terrain();
    const PhysicalMesh mesh(records);
    struct Case
    {
        const char* name;
        Vec3 scale;
        Vec3 euler; // radians
    };
    for (const Case& c : {Case{"uniform", Vec3(2, 2, 2), Vec3(0.3f, -0.2f, 0.1f)},
                          Case{"non-uniform", Vec3(2, 1, 3), Vec3(0.3f, -0.2f, 0.1f)},
                          Case{"unit", Vec3(1, 1, 1), Vec3(0, 0, 0)}})
    {
        SCOPED_TRACE(c.name);
        const Vec3 P(1, -1, 2);
        const Mat3x3 R = Mat3x3::Rotation(c.euler);
        const OBB box = MakeBox(R * Vec3(0.3f, 0.2f, 0.4f).SpecialScale(c.scale) + P, Vec3(0.7f, 0.3f, 0.5f),
                                Vec3(0.2f, 0.7f, -0.1f));
        const glm::mat3 r = ToGlm(R), q = ToGlm(box.rotation);
        std::vector<Collision> expected;
        for (const PhysicalTriangleMesh& record : records)
        {
            Vec3 v[3];
            for (int k = 0; k < 3; ++k)
            {
                const glm::vec3 world = r * (ToGlm(record.triangle.vertices[k]) * ToGlm(c.scale)) + ToGlm(P);
                const glm::vec3 inBox = glm::transpose(q) * (world - ToGlm(box.position));
                v[k] = Vec3(inBox.x, inBox.y, inBox.z);
            }
            Triangle t;
            t.ConstructTriangle(v[0], v[1], v[2]);
            Collision hit = t.GetCollision(AABB(Vec3(0, 0, 0), box.scale));
            if (hit.penetration < 0)
                continue;
            hit.collisionNormal = box.rotation * hit.collisionNormal;
            for (unsigned k = 0; k < hit.contactCount; ++k)
                hit.contacts[k].point = box.rotation * hit.contacts[k].point + box.position;
            expected.push_back(hit);
        }
        ASSERT_GE(expected.size(), 3u);
        const std::vector<Collision> got = mesh.GetCollision(box, R, c.scale, P);
        ASSERT_EQ(got.size(), expected.size());
        // The tree gives its order; match each contact by its normal and first point.
        for (const Collision& hit : got)
        {
            const auto same = std::find_if(expected.begin(), expected.end(), [&](const Collision& e) {
                return (e.collisionNormal - hit.collisionNormal).Length() < 1e-4f &&
                       (e.contacts[0].point - hit.contacts[0].point).Length() < 1e-4f &&
                       std::fabs(e.penetration - hit.penetration) < 1e-4f && e.contactCount == hit.contactCount;
            });
            EXPECT_NE(same, expected.end()) << hit.collisionNormal << " " << hit.contacts[0].point;
        }
    }
}

TEST(PhysicalMesh, WithoutATreeOrWithAVanishingScaleNothingTouches)
{
    const PhysicalMesh empty(std::vector<PhysicalTriangleMesh>{});
    EXPECT_FALSE(empty.HasTree());
    const OBB box = MakeBox(Vec3(0, 0, 0), Vec3(5, 5, 5));
    EXPECT_TRUE(empty.GetCollision(box, Mat3x3(), Vec3(1, 1, 1), Vec3()).empty());
    const PhysicalMesh terrain(Terrain());
    EXPECT_TRUE(terrain.HasTree());
    EXPECT_FALSE(terrain.GetCollision(box, Mat3x3(), Vec3(1, 1, 1), Vec3()).empty());
    EXPECT_TRUE(terrain.GetCollision(box, Mat3x3(), Vec3(1, 0, 1), Vec3()).empty());
    EXPECT_TRUE(terrain.GetCollision(box, Mat3x3(), Vec3(1, 1, 1e-7f), Vec3()).empty());
    // The root's box holds every triangle's.
    const AABB root = terrain.GetTreeBounds();
    EXPECT_LE(root.center.x - root.halfExtents.x, -2.0f);
    EXPECT_GE(root.center.y + root.halfExtents.y, 0.5f);
}
