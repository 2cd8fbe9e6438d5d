#pragma once

#include "Components/Component.h"
#include "Components/ReadyListener.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec3.h"

#include <string>
#include <vector>

namespace OrvaneEngine
{
class CollisionSystem;
class Graphics;
class Mesh;

// A flat grid of walkable cells over the horizontal extent of the owner's mesh, in the
// world X-Z plane. Cells are blocked by objects carrying the grid's tag, and paths are
// found across the walkable ones.
class Grid : public Component
{
public:
    struct Cell
    {
        float f = 0;
        float g = 0;
        float x = 0;
        float z = 0;
        bool walkable = true;
        // Index into the search's cells; -1 for none. An index keeps copies of the grid sound.
        int parent = -1;
    };

    // A slot handed out again starts like a new one.
    void Initialize() override;
    void Destroy() override;
    // "Grid_X", "Grid_Z", "Tag".
    json Serialize() const override;
    // All three keys are required and both sizes at least 1; nothing changes unless they
    // are. The cells are rebuilt.
    void Deserialize(const json& record) override;
    // The loader thread reads; the cells are rebuilt in PostDeserialize, once the owner's
    // renderer has bound its mesh on the main thread.
    void DeserializeAsync(const json& record, GFactory* objects) override;
    void PostDeserialize() override;

    // Stores the pointer, nothing else.
    void SetPhysics(CollisionSystem* system) { m_physics = system; }
    CollisionSystem* GetPhysics() const { return m_physics; }

    // The cells from the owner's MeshRenderer mesh; without one they stay as they were. A
    // renderer still waiting for its mesh (a level whose resources are loading) gets the
    // cells built when the mesh is ready.
    void BuildGrid();
    // Sizes below 1 throw std::out_of_range and change nothing.
    void ResizeX(int n);
    void ResizeZ(int n);
    // Walkable cells are tested against the scene; blocked ones stay blocked until a rebuild.
    void Update();
    // Cell centres from the goal back to the start; empty when there is no way.
    std::vector<Vec3> PathFind(Vec3 from, Vec3 to);
    // (0, 0, 0) outside the grid.
    Vec3 GetPosition(int ix, int iz) const;
    Vec2 GetScale() const { return Vec2(m_cellWidth, m_cellDepth); }
    bool IsUpdated() const { return false; }
    // There is no voxel grid to show.
    void DebugDraw(Graphics*) {}

    int GetGridX() const { return m_gridX; }
    int GetGridZ() const { return m_gridZ; }
    const std::string& GetTag() const { return m_tag; }
    bool HasMesh() const { return m_hasMesh; }
    // False outside the grid.
    bool IsWalkable(int ix, int iz) const;

private:
    // The flat index of a cell: columns along X, Z within a column.
    int IndexOf(int ix, int iz) const { return ix * m_cellsZ + iz; }
    bool Inside(int ix, int iz) const { return ix >= 0 && iz >= 0 && ix < m_cellsX && iz < m_cellsZ; }
    int NearestCell(const Vec3& point) const;
    void BuildFrom(const Mesh& mesh);
    void HandleResourceReadyEvent(ResourceReadyEvent* event);

    int m_gridX = 20;
    int m_gridZ = 20;
    std::string m_tag;
    float m_cellWidth = 0;
    float m_cellDepth = 0;
    bool m_hasMesh = false;
    bool m_rebuildAfterLoad = false;
    bool m_awaitingMesh = false;
    // The layout the cells were built with, which a resize without a mesh does not change.
    int m_cellsX = 0;
    int m_cellsZ = 0;
    std::vector<Cell> m_cells;
    CollisionSystem* m_physics = nullptr;
    ReadyListener m_ready;
};
}
