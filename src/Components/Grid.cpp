/*
 * Lays cells over the x and z extent of the owner's transformed mesh, marks those touched by
 * objects with a given tag as blocked, and finds paths across the rest with an A* search.
 * BuildGrid makes the cells at once or, while the mesh is awaited, leaves it to
 * HandleResourceReadyEvent; both end in BuildFrom. Update must run after a build for blocked cells
 * to be known to PathFind. m_gridX and m_gridZ are the size asked for, m_cellsX and m_cellsZ the
 * size of the cells that exist.
 */
#include "Components/Grid.h"

#include "Components/Mesh.h"
#include "Components/MeshRenderer.h"
#include "Components/PlaceholderEntry.h"
#include "Components/Transform.h"
#include "Core/JsonRead.h"
#include "System/General/CollisionSystem.h"
#include "System/GameObjects/GameObject.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace OrvaneEngine
{
namespace
{
// The square root of two, rounded: path costs count cells, with 1 for a straight step, not world
// units.
constexpr float kDiagonalCost = 1.414f;
enum : unsigned char { kUnseen, kOpen, kClosed };

// A size the cells can be laid out with. A bad one from a document names its key.
int ReadSize(const json& record, const char* key)
{
    const int n = ReadValue<int>(record, key);
    // A json exception, so that a bad size reaches the caller in the same way as a failed read.
    if (n < 1)
        throw json::out_of_range::create(401, "\"" + std::string(key) + "\": " + std::to_string(n) +
                                                  " is below 1", nullptr);
    return n;
}

// The same limit for sizes set from code, with a standard exception instead of a json one.
void RefuseSize(const char* key, int n)
{
    if (n < 1)
        throw std::out_of_range(std::string(key) + " " + std::to_string(n) + " is below 1");
}
}

void Grid::Initialize()
{
    // Only the grid's own fields: the slot's flags, ids and owner stay, and so does the
    // collision system its pool gave it.
    m_gridX = 20;
    m_gridZ = 20;
    m_tag.clear();
    m_cellWidth = 0;
    m_cellDepth = 0;
    m_hasMesh = false;
    m_rebuildAfterLoad = false;
    m_awaitingMesh = false;
    m_ready.Stop();
    m_cellsX = 0;
    m_cellsZ = 0;
    m_cells.clear();
}

void Grid::Destroy()
{
    // Ends the wait, so a mesh that arrives late builds nothing for a destroyed grid.
    m_awaitingMesh = false;
    m_ready.Stop();
}

json Grid::Serialize() const { return json{{"Grid_X", m_gridX}, {"Grid_Z", m_gridZ}, {"Tag", m_tag}}; }

void Grid::Deserialize(const json& record)
{
    DeserializeAsync(record, nullptr);
    // The cells are built right here, so a later PostDeserialize must not build them again.
    m_rebuildAfterLoad = false;
    BuildGrid();
}

void Grid::DeserializeAsync(const json& record, GFactory*)
{
    if (IsPlaceholderEntry(record))
        Initialize();
    else
    {
        // All three are read into locals first, so a throw leaves the old settings whole.
        const int x = ReadSize(record, "Grid_X");
        const int z = ReadSize(record, "Grid_Z");
        std::string tag = ReadValue<std::string>(record, "Tag");
        m_gridX = x;
        m_gridZ = z;
        m_tag = std::move(tag);
    }
    m_rebuildAfterLoad = true;
}

void Grid::PostDeserialize()
{
    if (!m_rebuildAfterLoad)
        return;
    m_rebuildAfterLoad = false;
    BuildGrid();
}

void Grid::BuildGrid()
{
    GameObject* owner = GetOwner();
    const MeshRenderer* renderer = owner ? owner->GetComponent<MeshRenderer>() : nullptr;
    // True for a renderer whose mesh is still to come, too, which is why PathFind also tests for
    // empty cells.
    m_hasMesh = renderer != nullptr;
    const Mesh* mesh = renderer ? renderer->GetMesh() : nullptr;
    // A renderer without a model name has nothing to wait for.
    m_awaitingMesh = renderer && !mesh && !renderer->GetModelName().empty();
    if (m_awaitingMesh)
        m_ready.Listen(owner, this, &Grid::HandleResourceReadyEvent);
    // Without a mesh the earlier cells stay, together with their own sizes.
    if (mesh)
        BuildFrom(*mesh);
}

void Grid::HandleResourceReadyEvent(ResourceReadyEvent* event)
{
    // Null for a resource that is not a mesh, which the test below turns away.
    const Mesh* mesh = dynamic_cast<const Mesh*>(event->GetResource());
    GameObject* owner = GetOwner();
    const MeshRenderer* renderer = owner ? owner->GetComponent<MeshRenderer>() : nullptr;
    // The renderer may hear of its mesh before or after the grid does.
    if (!m_awaitingMesh || !mesh || !renderer || mesh->GetName() != renderer->GetModelName())
        return;
    m_awaitingMesh = false;
    // Uses the event's mesh, because the renderer may not have its own pointer yet.
    BuildFrom(*mesh);
}

void Grid::BuildFrom(const Mesh& mesh)
{
    const Transform* transform = GetOwner() ? GetOwner()->GetComponent<Transform>() : nullptr;
    if (mesh.GetVertices().empty() || !transform)
        return;

    // The transform's own matrix: the renderer's model scale is not part of the grid.
    const Mat4x4& matrix = transform->GetTransformMatrix();
    // One coordinate of the transformed point: row r of the matrix times the point with a fourth
    // component of 1. Only x and z are needed, so the y row is left out.
    auto row = [&matrix](unsigned r, const Vec3& p) {
        const Vec4 m = matrix.GetRow4(r);
        return m.x * p.x + m.y * p.y + m.z * p.z + m.w;
    };
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    bool first = true;
    for (const Vertex& vertex : mesh.GetVertices())
    {
        const float x = row(0, vertex.position), z = row(2, vertex.position);
        // The first vertex sets the bounds; starting from 0 would pull the origin into them.
        if (first)
        {
            minX = maxX = x;
            minZ = maxZ = z;
            first = false;
            continue;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    }

    std::vector<Cell> cells(static_cast<size_t>(m_gridX) * static_cast<size_t>(m_gridZ));
    const float width = (maxX - minX) / float(m_gridX), depth = (maxZ - minZ) / float(m_gridZ);
    for (int ix = 0; ix < m_gridX; ++ix)
        for (int iz = 0; iz < m_gridZ; ++iz)
        {
            // Cells are stored column by column: with m_gridZ 20, cell (2, 5) is at 45, and
            // PathFind gets 2 and 5 back by division and remainder.
            Cell& cell = cells[size_t(ix) * size_t(m_gridZ) + size_t(iz)];
            // The centre of the cell: for x from 0 to 10 and 5 cells, the width is 2 and the
            // centres are 1, 3, 5, 7 and 9.
            cell.x = minX + 0.5f * width + float(ix) * width;
            cell.z = minZ + 0.5f * depth + float(iz) * depth;
        }
    m_cells = std::move(cells);
    m_cellWidth = width;
    m_cellDepth = depth;
    // Recorded with the cells, so index arithmetic still fits them if m_gridX changes while no
    // mesh is there to rebuild from.
    m_cellsX = m_gridX;
    m_cellsZ = m_gridZ;
}

void Grid::ResizeX(int n)
{
    RefuseSize("Grid_X", n);
    m_gridX = n;
    BuildGrid();
    // Rebuilt cells carry no marks from the old ones, so the blocked ones have to be found again.
    Update();
}

void Grid::ResizeZ(int n)
{
    RefuseSize("Grid_Z", n);
    m_gridZ = n;
    BuildGrid();
    Update();
}

void Grid::Update()
{
    if (!m_hasMesh || !m_physics)
        return;
    // Half sizes: the box covers one cell and reaches 50 above and below height 0.
    const Vec3 half(m_cellWidth * 0.5f, 50.0f, m_cellDepth * 0.5f);
    for (Cell& cell : m_cells)
    {
        // Marking goes one way: a blocked cell is skipped here and not reopened when the object
        // moves off; a rebuild replaces it.
        if (!cell.walkable)
            continue;
        for (const OEGORef& found : m_physics->GetCollisionWithGameObjects(AABB(Vec3(cell.x, 0, cell.z), half),
                                                                          Component::kNone))
        {
            GameObject* object = found.Get();
            if (object && object->GetTag() == m_tag)
            {
                cell.walkable = false;
                break;
            }
        }
    }
}

int Grid::NearestCell(const Vec3& point) const
{
    int best = 0;
    float bestDistance = 999999.0f;
    for (int i = 0; i < int(m_cells.size()); ++i)
    {
        // Cells lie at height 0, so the point's height adds the same to each distance and does not
        // change which is nearest. Squares are enough for comparing, and a tie keeps the lower
        // index.
        const Vec3 d(m_cells[i].x - point.x, -point.y, m_cells[i].z - point.z);
        const float distance = d.x * d.x + d.y * d.y + d.z * d.z;
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

std::vector<Vec3> Grid::PathFind(Vec3 from, Vec3 to)
{
    std::vector<Vec3> path;
    if (!m_hasMesh || m_cells.empty())
        return path;
    // Points off the grid are moved to their nearest cell. The start is not tested for being
    // walkable, but a blocked goal elsewhere is not reached and gives an empty path.
    const int start = NearestCell(from), goal = NearestCell(to);
    const int goalX = goal / m_cellsZ, goalZ = goal % m_cellsZ;
    auto heuristic = [&](int ix, int iz) {
        const float dx = float(ix - goalX), dz = float(iz - goalZ);
        return std::sqrt(dx * dx + dz * dz);
    };

    // Open and closed are flags per cell, so membership costs no search; the heap itself
    // sees the same pushes, pops and rebuilds as a list searched from end to end would.
    std::vector<unsigned char> state(m_cells.size(), kUnseen);
    std::vector<int> open;
    // The standard heap keeps the largest on top, so the comparison is reversed to bring up the
    // smallest f.
    auto smallestOnTop = [this](int a, int b) { return m_cells[a].f > m_cells[b].f; };
    // Cells keep g, f and parent from earlier searches; the state flags ensure they are read only
    // once this search has set them.
    Cell& first = m_cells[start];
    first.parent = -1;
    first.g = 0;
    first.f = heuristic(start / m_cellsZ, start % m_cellsZ);
    open.push_back(start);
    state[start] = kOpen;

    bool found = false;
    while (!open.empty())
    {
        std::pop_heap(open.begin(), open.end(), smallestOnTop);
        const int current = open.back();
        open.pop_back();
        if (current == goal)
        {
            found = true;
            break;
        }
        state[current] = kClosed;
        const int cx = current / m_cellsZ, cz = current % m_cellsZ;
        const float g = m_cells[current].g;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz)
            {
                if (dx == 0 && dz == 0)
                    continue;
                const int nx = cx + dx, nz = cz + dz;
                if (!Inside(nx, nz))
                    continue;
                const int next = IndexOf(nx, nz);
                Cell& cell = m_cells[next];
                if (!cell.walkable || state[next] == kClosed)
                    continue;
                // From a cell with g 3, a straight step gives 4 and a diagonal one 4.414.
                const float through = g + (dx != 0 && dz != 0 ? kDiagonalCost : 1.0f);
                if (state[next] == kOpen)
                {
                    if (cell.g > through)
                    {
                        cell.parent = current;
                        cell.g = through;
                        cell.f = heuristic(nx, nz) + through;
                        // Lowering f inside the heap breaks its order, and without the rebuild
                        // pop_heap could bring up the wrong cell.
                        std::make_heap(open.begin(), open.end(), smallestOnTop);
                    }
                    continue;
                }
                cell.parent = current;
                cell.g = through;
                cell.f = heuristic(nx, nz) + through;
                open.push_back(next);
                std::push_heap(open.begin(), open.end(), smallestOnTop);
                state[next] = kOpen;
            }
    }
    if (!found)
        return path;
    // Follows the parents back to the start's -1, so the path runs from goal to start through cell
    // centres. Equal start and goal cells give one point.
    for (int at = goal; at != -1; at = m_cells[at].parent)
        path.emplace_back(m_cells[at].x, 0.0f, m_cells[at].z);
    return path;
}

Vec3 Grid::GetPosition(int ix, int iz) const
{
    if (!Inside(ix, iz))
        return Vec3(0, 0, 0);
    const Cell& cell = m_cells[IndexOf(ix, iz)];
    return Vec3(cell.x, 0, cell.z);
}

// Inside is tested first, so m_cells is not read with an index out of range.
bool Grid::IsWalkable(int ix, int iz) const { return Inside(ix, iz) && m_cells[IndexOf(ix, iz)].walkable; }
}
