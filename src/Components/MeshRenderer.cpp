/*
 * Keeps a mesh pointer and a material pointer, resolved by name through the graphics system's
 * resource manager, and issues the GL draws for them. SetGraphics has to come before any look-up,
 * since without it every name is merely noted as awaited or resolves to null. Loading splits into
 * Read, which only fills members, and Bind, which looks names up and waits for the missing ones;
 * HandleResourceReadyEvent later fills those in. Each frame ComputeTransform caches the model
 * matrix, which the geometry, forward and shadow draws upload before UploadSkinning and
 * DrawElements; the outline draw builds its own matrix.
 */
#include "Components/MeshRenderer.h"

#include "Components/Mesh.h"
#include "Components/PlaceholderEntry.h"
#include "Components/Transform.h"
#include "Core/GuardedGroup.h"
#include "Core/JsonRead.h"
#include "System/GameObjects/GameObject.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/ShaderProgram.h"

#include <GL/glew.h>

#include <array>
#include <functional>

namespace OrvaneEngine
{
namespace
{
// Mesh units to world units: a vertex 40 units from the origin ends up 40 * 0.025 = 1 unit away.
constexpr float kModelScale = 0.025f;
constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
// The highlight's enlargement.
constexpr float kOutlineGrowth = 1.05f;

// "gBones[i]", built once: the draws name them every frame.
const std::string& BoneName(std::size_t i)
{
    static const std::array<std::string, 64> names = [] {
        std::array<std::string, 64> built;
        for (std::size_t k = 0; k < built.size(); ++k)
            built[k] = "gBones[" + std::to_string(k) + "]";
        return built;
    }();
    // Serves indices from 64 up, such as "gBones[64]". The returned reference holds that text only
    // until the next such call on the same thread; each thread has its own string, so threads do
    // not overwrite one another's.
    static thread_local std::string beyond;
    if (i < names.size())
        return names[i];
    beyond = "gBones[" + std::to_string(i) + "]";
    return beyond;
}

Mat4x4 WithoutTranslation(Mat4x4 m)
{
    // Matrices are stored row by row with the translation in the last column, hence elements 3, 7
    // and 11.
    m.m[3] = m.m[7] = m.m[11] = 0;
    return m;
}

// M x diag(s, s, s, 1) scales the first three columns.
Mat4x4 AtModelScale(Mat4x4 m)
{
    // Column 3 is left out, so the translation stays in world units: with a first row of 2, 0, 0,
    // 10 the result is 0.05, 0, 0, 10.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[4 * r + c] *= kModelScale;
    return m;
}
}

// The listener and both manager pointers are left out on purpose of the member list: copying the
// pointers would make Listen believe the copy is already registered. The awaited names do come
// along.
MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Component(other), m_mesh(other.m_mesh), m_material(other.m_material), m_castShadows(other.m_castShadows),
      m_castDecals(other.m_castDecals), m_outline(other.m_outline), m_static(other.m_static),
      m_outlineColour(other.m_outlineColour), m_modelName(other.m_modelName),
      m_awaitedMaterial(other.m_awaitedMaterial), m_graphics(other.m_graphics), m_modelMatrix(other.m_modelMatrix),
      m_localMatrix(other.m_localMatrix), m_boneMatrices(other.m_boneMatrices), m_pending(other.m_pending)
{
}

void MeshRenderer::Initialize()
{
    m_outlineColour = Vec3(1, 1, 1);
    m_mesh = nullptr;
    m_material = nullptr;
    m_castShadows = m_castDecals = m_outline = m_static = false;
    m_localMatrix.Identity();
    Listen(GetOwner());
}

void MeshRenderer::Destroy() { StopListening(); }

// A non-null manager pointer means that the handler is already listed there, so repeated calls add
// nothing. Ready events come from the owner's own manager, model unloads from the factory's system
// manager; when either is out of reach, that half is skipped and a later call can add it.
void MeshRenderer::Listen(GameObject* owner)
{
    EventManager* own = owner ? owner->GetEventManager() : nullptr;
    GameObjectFactory* factory = owner ? owner->GetGameObjectFactory() : nullptr;
    EventManager* system = factory ? factory->GetSystemEventManager() : nullptr;
    // A slot that moved to another owner leaves the old one's manager.
    if ((m_ownEvents && m_ownEvents != own) || (m_systemEvents && m_systemEvents != system))
        StopListening();
    if (own && !m_ownEvents)
    {
        m_listener.Register(own, this, &MeshRenderer::HandleResourceReadyEvent);
        m_ownEvents = own;
    }
    if (system && !m_systemEvents)
    {
        m_listener.Register(system, this, &MeshRenderer::HandleResourceUnloadEvent);
        m_systemEvents = system;
    }
}

void MeshRenderer::StopListening()
{
    if (m_ownEvents)
        m_listener.DeregisterFromManager(m_ownEvents);
    // When both pointers name the same manager, the first call has already covered it.
    if (m_systemEvents && m_systemEvents != m_ownEvents)
        m_listener.DeregisterFromManager(m_systemEvents);
    m_listener.Clear();
    m_ownEvents = m_systemEvents = nullptr;
}

void MeshRenderer::SetGraphics(Graphics* system)
{
    m_graphics = system;
    ResourceManager* resources = Resources();
    // This replaces whatever material was held, so a material chosen earlier has to be set again
    // afterwards.
    m_material = resources ? resources->GetResource<Material>("default.mat") : nullptr;
}

ResourceManager* MeshRenderer::Resources() const { return m_graphics ? m_graphics->GetResourceManager() : nullptr; }

void MeshRenderer::TakeMeshMaterial(const std::string& meshName)
{
    ResourceManager* resources = Resources();
    if (!resources)
    {
        m_material = nullptr;
        return;
    }
    // A mesh named "crate" looks for "crate.mat" first.
    const Material* own = resources->GetResource<Material>(meshName + ".mat");
    m_material = own ? own : resources->GetResource<Material>("default.mat");
}

void MeshRenderer::Await(GameObject* owner, const std::string& name)
{
    ResourceManager* resources = Resources();
    if (resources && owner)
        m_pending.Await(*resources, owner, name);
    else
        m_pending.Add(name);
}

void MeshRenderer::SetMesh(const std::string& name)
{
    m_modelName = name;
    // Bone matrices belong to the previous mesh; left in place, they would make UploadSkinning
    // treat the new mesh as skinned by them.
    m_boneMatrices.clear();
    ResourceManager* resources = Resources();
    m_mesh = resources ? resources->GetResource<Mesh>(name) : nullptr;
    if (m_mesh)
        TakeMeshMaterial(name);
    else
        Await(GetOwner(), name);
}

void MeshRenderer::SetMesh(Model* model)
{
    if (!model || model->GetMesh().empty())
    {
        m_mesh = nullptr;
        return;
    }
    SetMesh(model->GetMesh().front());
}

// m_modelName is not touched here. Bind depends on the material being chosen in this call, because
// it then overrides it with the one the document names.
void MeshRenderer::SetMesh(const Mesh* mesh)
{
    m_mesh = mesh;
    m_boneMatrices.clear();
    if (mesh)
        TakeMeshMaterial(mesh->GetName());
}

void MeshRenderer::SetMaterial(const Material* material)
{
    if (material)
        m_material = material;
}

void MeshRenderer::SetMaterial(unsigned, const Material* material) { m_material = material; }

void MeshRenderer::SetMaterial(const std::string& name)
{
    ResourceManager* resources = Resources();
    SetMaterial(resources ? resources->GetResource<Material>(name) : nullptr);
}

void MeshRenderer::SetMaterial(unsigned, const std::string& name) { SetMaterial(name); }

unsigned MeshRenderer::AddMaterial(const Material* material)
{
    m_material = material;
    return 0;
}

unsigned MeshRenderer::AddMaterial(const std::string& name)
{
    ResourceManager* resources = Resources();
    return AddMaterial(resources ? resources->GetResource<Material>(name) : nullptr);
}

void MeshRenderer::HandleResourceReadyEvent(ResourceReadyEvent* event)
{
    const Resource* resource = event->GetResource();
    if (!resource)
        return;
    const std::string name = resource->GetName();
    // The owner's manager also announces resources that other components wait for, such as a
    // collider's mesh, so names not awaited here are passed over.
    if (!m_pending.Contains(name))
        return;
    if (const Mesh* mesh = dynamic_cast<const Mesh*>(resource))
    {
        m_mesh = mesh;
        if (GameObject* owner = GetOwner())
            owner->SetTransformEdit(true);
    }
    else if (const Material* material = dynamic_cast<const Material*>(resource))
        m_material = material;
    m_pending.Remove(name);
}

void MeshRenderer::HandleResourceUnloadEvent(ResourceUnloadEvent<Model>*) { m_mesh = nullptr; }

json MeshRenderer::Serialize() const
{
    // A renderer still waiting writes what it waits for, so a save during loading keeps it.
    const bool modelAwaited = m_pending.Contains(m_modelName);
    // m_awaitedMaterial keeps its text after the material has arrived, so the pending list
    // decides: once the name has left it, the bound material's name is written instead.
    const bool materialAwaited = !m_awaitedMaterial.empty() && m_pending.Contains(m_awaitedMaterial);
    json record = json::object();
    // While "door" is still loading m_mesh is null, and without the first test the record would
    // hold an empty name and lose the door.
    record["ModelName"] = modelAwaited ? m_modelName : m_mesh ? m_mesh->GetName() : std::string();
    record["MaterialName"] = materialAwaited ? m_awaitedMaterial : m_material ? m_material->GetName() : std::string();
    record["CastShadows"] = m_castShadows;
    record["CastDecals"] = m_castDecals;
    record["Outline"] = m_outline;
    record["OutlineColour"] = m_outlineColour;
    record["Static"] = m_static;
    record["localMatrix"] = m_localMatrix;
    return record;
}

// Touches no resource manager and no event manager, which lets DeserializeAsync run it on the
// loader thread. Keep look-ups out of it. "ModelName" is read outside the guards because it has no
// default.
MeshRenderer::Wanted MeshRenderer::Read(const json& record)
{
    m_modelName = ReadValue<std::string>(record, "ModelName");
    Wanted wanted;
    wanted.materialRead =
        ReadGuardedGroup([&] { wanted.material = ReadValue<std::string>(record, "MaterialName"); }, [] {});
    ReadGuardedGroup([&] { m_castShadows = ReadValue<bool>(record, "CastShadows"); },
                     [&] { m_castShadows = false; });
    ReadGuardedGroup([&] { m_castDecals = ReadValue<bool>(record, "CastDecals"); }, [&] { m_castDecals = false; });
    // Flag and colour stand or fall together: a record with the outline on but an unreadable
    // colour loads with the outline off and white.
    ReadGuardedGroup(
        [&] {
            m_outline = ReadValue<bool>(record, "Outline");
            m_outlineColour = ReadValue<Vec3>(record, "OutlineColour");
        },
        [&] {
            m_outline = false;
            m_outlineColour = Vec3(1, 1, 1);
        });
    ReadGuardedGroup([&] { m_localMatrix = ReadValue<Mat4x4>(record, "localMatrix"); },
                     [&] { m_localMatrix.Identity(); });
    // Stored only: the renderer files every renderer under its flag after a level load.
    ReadGuardedGroup([&] { m_static = ReadValue<bool>(record, "Static"); }, [&] { m_static = false; });
    return wanted;
}

// With the mesh loaded, SetMesh first picks the mesh's own or the default material, and a loaded
// material named by the document then replaces it. If that one is missing, awaitMaterial decides
// between waiting for it and staying with the first pick. With the mesh missing, a missing
// material is awaited whatever the flag says.
void MeshRenderer::Bind(GameObject* owner, const Wanted& wanted, bool awaitMaterial)
{
    m_awaitedMaterial.clear();
    ResourceManager* resources = Resources();
    auto awaitMaterialNamed = [&](const std::string& name) {
        Await(owner, name);
        m_awaitedMaterial = name;
    };
    // One look-up, one reference: the mesh found is the one the name gives.
    if (const Mesh* mesh = resources ? resources->GetResource<Mesh>(m_modelName) : nullptr)
    {
        SetMesh(mesh);
        if (!wanted.materialRead || wanted.material.empty())
            return;
        if (const Material* material = resources->GetResource<Material>(wanted.material))
            m_material = material;
        else if (awaitMaterial)
            awaitMaterialNamed(wanted.material);
        return;
    }
    m_mesh = nullptr;
    m_boneMatrices.clear();
    Await(owner, m_modelName);
    // No SetMesh ran on this path to pick a fallback, so an unreadable material name waits for the
    // default one.
    if (!wanted.materialRead)
        return awaitMaterialNamed("default.mat");
    if (wanted.material.empty())
        return;
    if (const Material* material = resources ? resources->GetResource<Material>(wanted.material) : nullptr)
        m_material = material;
    else
        awaitMaterialNamed(wanted.material);
}

void MeshRenderer::Deserialize(const json& record)
{
    if (IsPlaceholderEntry(record))
    {
        // Saved before renderers had settings of their own: a freshly added renderer.
        Initialize();
        // Initialize has just cleared the material; passing the same graphics pointer again
        // fetches the default one.
        return SetGraphics(m_graphics);
    }
    StopListening();
    const Wanted wanted = Read(record);
    Bind(GetOwner(), wanted, false);
    Listen(GetOwner());
}

void MeshRenderer::DeserializeAsync(const json& record, GFactory* objects)
{
    if (!objects)
        return Deserialize(record);
    // The task below captures this and owner as plain pointers, so both must still exist at the
    // same addresses when it runs.
    GameObject* owner = &objects->at(GetAttachedGOID());
    GameObjectFactory* factory = owner->GetGameObjectFactory();
    // The managers, their lists and the resource tables belong to the main thread: the
    // look-ups, waits and subscriptions run there, once the level is swapped in.
    std::function<void()> finish;
    if (IsPlaceholderEntry(record))
        finish = [this, owner] {
            Initialize();
            // Initialize listens through GetOwner; this call adds nothing if that is the same
            // owner, and otherwise moves the handlers to this one.
            Listen(owner);
            SetGraphics(m_graphics);
        };
    else
    {
        const Wanted wanted = Read(record);
        // wanted is captured by copy, since the local is gone by the time the main thread runs the
        // task.
        finish = [this, owner, wanted] {
            StopListening();
            Bind(owner, wanted, true);
            Listen(owner);
        };
    }
    if (factory)
        factory->PostToMainThread(std::move(finish));
    else
        finish();
}

void MeshRenderer::SetStatic(bool isStatic)
{
    // An unchanged flag must not reach the graphics system, which would file or remove the
    // renderer a second time.
    if (isStatic == m_static)
        return;
    m_static = isStatic;
    if (!m_graphics)
        return;
    if (isStatic)
        m_graphics->SetStatic(this);
    else
        m_graphics->RemoveStatic(this);
}

bool MeshRenderer::HasTransparency() const { return m_material && m_material->HasTransparency(); }

bool MeshRenderer::IsEmissive() const
{
    if (!m_material)
        return false;
    const Vec3 e = m_material->GetEmissiveColour();
    // NaN counts as a colour too.
    return !(e.x == 0) || !(e.y == 0) || !(e.z == 0);
}

void MeshRenderer::PopulateTransparentTriangleVector(std::vector<Triangle>& out) const
{
    if (!m_mesh)
        return;
    const std::vector<Triangle> own = m_mesh->GetOnlyTriangles();
    out.insert(out.begin(), own.begin(), own.end());
}

void MeshRenderer::ComputeTransform(std::atomic<unsigned>* counter)
{
    const GameObject* owner = GetOwner();
    const Transform* transform = owner ? owner->GetComponent<Transform>() : nullptr;
    m_modelMatrix = AtModelScale(transform ? transform->GetTransformMatrix() : Mat4x4()).Transpose();
    // Raised only after the matrix is written: a thread that sees the new count through an atomic
    // read also sees the finished matrix. The counter must not be null.
    counter->fetch_add(1, std::memory_order_seq_cst);
}

// Needs a mesh; both callers test for one first. A mesh placed at (2, 0, -1) gives a translation
// of (-2, 0, 1).
Mat4x4 MeshRenderer::MeshOffset() const
{
    // Skinned meshes undo the mesh's own placement, which the bones carry.
    const Mat4x4& own = m_mesh->GetTransform();
    Mat4x4 offset;
    offset.m[3] = -own.m[3];
    offset.m[7] = -own.m[7];
    offset.m[11] = -own.m[11];
    return offset;
}

// Both offsets come in untransposed and are transposed here for upload. An empty bone list selects
// the unskinned one, stripped of its translation. selector may be null, as in the geometry pass,
// which reports skinning through its flags instead.
void MeshRenderer::UploadSkinning(const ShaderProgram& program, const char* selector, const Mat4x4& unskinnedOffset,
                                  const Mat4x4& skinnedOffset) const
{
    if (m_boneMatrices.empty())
    {
        program.SetMat4("parentoffset", WithoutTranslation(unskinnedOffset).Transpose());
        if (selector)
            program.SetInt(selector, 0);
        program.SetMat4("gBones[1]", Mat4x4());
        return;
    }
    if (selector)
        program.SetInt(selector, 1);
    program.SetMat4("parentoffset", skinnedOffset.Transpose());
    for (std::size_t i = 0; i < m_boneMatrices.size(); ++i)
        program.SetMat4(BoneName(i), m_boneMatrices[i].Transpose());
}

void MeshRenderer::DrawElements() const
{
    // The null pointer is an offset of zero into the element buffer of the bound vertex array, and
    // GL_UNSIGNED_INT matches the mesh's unsigned indices.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_mesh->GetIndices().size()), GL_UNSIGNED_INT, nullptr);
}

void MeshRenderer::GeometryPassRender(ShaderProgram& program)
{
    if (!m_mesh || !m_material)
        return;
    m_material->Apply(program);
    program.SetMat4("model", m_modelMatrix);
    // One bit each: 1 for decals, 2 for the outline, 4 for skinning. A skinned mesh that takes
    // decals but has no outline sends 1 + 4 = 5.
    const int flags = (m_castDecals ? 1 : 0) | (m_outline ? 2 : 0) | (m_boneMatrices.empty() ? 0 : 4);
    program.SetInt("flags", flags);
    program.SetVec3("outlineColour", m_outlineColour);
    UploadSkinning(program, nullptr, m_localMatrix, Mat4x4());
    DrawElements();
}

void MeshRenderer::Render()
{
    if (!m_mesh || !m_material)
        return;
    const ShaderProgram program = m_material->GetShaderProgram();
    // Uniforms go to the program in use, so it is enabled before the material and matrices are
    // set.
    program.EnableShader();
    m_material->Apply(program);
    program.SetMat4("model", m_modelMatrix);
    UploadSkinning(program, "hasAnimation", m_localMatrix, Mat4x4());
    DrawElements();
}

// Needs no material, so a mesh whose material is null still casts its shadow. Unlike the geometry
// and forward draws, the skinned case passes MeshOffset instead of identity.
void MeshRenderer::ShadowRender(ShaderProgram program)
{
    if (!m_mesh)
        return;
    program.EnableShader();
    program.SetMat4("model", m_modelMatrix);
    UploadSkinning(program, "hasAnimation", m_localMatrix, MeshOffset());
    DrawElements();
}

void MeshRenderer::GeometryPassRenderOutline(ShaderProgram& program)
{
    if (!m_mesh || !m_material)
        return;
    const GameObject* owner = GetOwner();
    const Transform* transform = owner ? owner->GetComponent<Transform>() : nullptr;
    Mat4x4 t, s;
    Mat4x4 r;
    if (transform)
    {
        // The local values alone: the parent chain is not applied.
        t.Translate(transform->GetLocalPosition());
        // Rotations are held in degrees, while Rotate is given radians: 90 becomes about 1.5708.
        r = Mat4x4::Rotate(transform->GetLocalRotation() * kDegreesToRadians);
        s.Scale(transform->GetLocalScale() * kOutlineGrowth);
    }
    else
        s.Scale(Vec3(kOutlineGrowth, kOutlineGrowth, kOutlineGrowth));
    // Scale applies first, then rotation, then translation, so the mesh grows about its own
    // origin. A local scale of 2 becomes 2 * 1.05 * 0.025 = 0.0525.
    program.SetMat4("model", AtModelScale(t * r * s).Transpose());
    program.SetInt("hasTexture", 0);
    program.SetVec3("notex_diffuse", Vec3(1, 0, 0));
    UploadSkinning(program, "hasAnimation", m_mesh->GetTransform(), MeshOffset());
    DrawElements();
}
}
