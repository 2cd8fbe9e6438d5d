/*
 * Builds a physical mesh from hand-made triangle records, then checks the box around it and the
 * tree that finds triangles by region. The first test goes on to move the mesh and clear the one
 * moved to; the second covers an empty record list.
 */
#include "Components/Mesh.h"
#include "System/General/PhysicalMesh.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;

TEST(PhysicalMesh, OneLeafPerRecordAndTheBoxAroundThemAll)
{
    const std::vector<PhysicalTriangleMesh> records = {
        Mesh::MakeTriangleRecord(Vec3(0, 0, 0), Vec3(40, 0, 0), Vec3(0, 40, 0)),
        Mesh::MakeTriangleRecord(Vec3(-80, 0, 0), Vec3(-40, 0, 0), Vec3(-80, -40, 40)),
    };
    PhysicalMesh mesh(records);
    EXPECT_EQ(mesh.GetTriangles().size(), 2u);
    const AABB& bounds = mesh.GetBounds();
    // The bounds come out at one fortieth of the corners given above: x from -80 to 40 becomes -2
    // to 1.
    EXPECT_FLOAT_EQ(bounds.center.x - bounds.halfExtents.x, -2.0f);
    EXPECT_FLOAT_EQ(bounds.center.x + bounds.halfExtents.x, 1.0f);
    EXPECT_FLOAT_EQ(bounds.center.y + bounds.halfExtents.y, 1.0f);
    EXPECT_FLOAT_EQ(bounds.center.z + bounds.halfExtents.z, 1.0f);

    // Each leaf is keyed by its record's index.
    const auto hits = mesh.GetTree().Query(AABB(Vec3(-1.9f, -0.5f, 0.5f), Vec3(0.05f, 0.05f, 0.05f)));
    // The query box lies in the second triangle's x range, -2 to -1, clear of the first, which
    // starts at 0.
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
