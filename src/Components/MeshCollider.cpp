/*
 * Binds a collider to the triangle data of a mesh looked up by name, at once when the resource
 * manager holds it, otherwise through an event on the owner's manager. Deserialize does the
 * look-up and, on a miss, lists the handlers and enters the wait, which ListenResourceReady
 * completes. Both routes end in SetMesh, which sets the mesh, its collision data and the model
 * name together. The pointers are borrowed from the mesh, so ListenMeshUnload drops them when it
 * is unloaded.
 */
#include "Components/MeshCollider.h"

#include "Components/Mesh.h"
#include "Components/Transform.h"
#include "Core/JsonRead.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ResourceManager.h"

#include <typeinfo>

namespace OrvaneEngine
{
MeshCollider::MeshCollider(const MeshCollider& other)
    : Collider(other), m_mesh(other.m_mesh), m_physicalMesh(other.m_physicalMesh), m_model(other.m_model),
      m_resourceManager(other.m_resourceManager)
{
}

void MeshCollider::Initialize()
{
    ResetSettings();
    // A slot handed out again must not keep the mesh of the collider it held.
    m_mesh = nullptr;
    m_physicalMesh = nullptr;
    m_model.clear();
    Listen(false);
}

void MeshCollider::Destroy()
{
    if (m_listenedTo)
        m_listener.DeregisterFromManager(m_listenedTo);
    m_listener.Clear();
    m_listenedTo = nullptr;
    m_hearsReady = m_hearsUnload = false;
}

void MeshCollider::Listen(bool meshUnloads)
{
    GameObject* owner = GetOwner();
    EventManager* events = owner ? owner->GetEventManager() : nullptr;
    if (!events)
        return;
    // Destroy also clears both flags, so the handlers asked for are listed afresh on the new
    // manager.
    if (m_listenedTo != events)
        Destroy();
    m_listenedTo = events;
    if (!m_hearsReady)
        m_listener.Register(events, this, &MeshCollider::ListenResourceReady);
    if (meshUnloads && !m_hearsUnload)
        m_listener.Register(events, this, &MeshCollider::ListenMeshUnload);
    m_hearsReady = true;
    m_hearsUnload = m_hearsUnload || meshUnloads;
}

void MeshCollider::SetMesh(const Mesh* mesh)
{
    m_mesh = mesh;
    if (!mesh)
    {
        // m_model stays, because ListenResourceReady compares against it: a mesh announced again
        // under that name is bound again.
        m_physicalMesh = nullptr;
        return;
    }
    m_model = mesh->GetName();
    m_physicalMesh = &mesh->GetTriangles();
}

void MeshCollider::ListenResourceReady(ResourceReadyEvent* event)
{
    // The owner hears of every resource it waits for, a renderer's mesh too.
    const Resource* resource = event->m_resource;
    // The null test comes first because typeid on a dereferenced null pointer throws. Only the
    // exact type Mesh passes, which the static_cast below relies on.
    if (!resource || typeid(*resource) != typeid(Mesh) || resource->GetName() != m_model)
        return;
    SetMesh(static_cast<const Mesh*>(resource));
    if (GameObject* owner = GetOwner())
        owner->SetTransformEdit(true);
}

void MeshCollider::ListenMeshUnload(ResourceUnloadEvent<Mesh>* event)
{
    // Without the null test, an event with no resource would match a null m_mesh and drop
    // collision data given through SetPhyMesh alone.
    if (event->m_resource && event->m_resource == m_mesh)
        SetMesh(nullptr);
}

json MeshCollider::Serialize() const
{
    json record = json::object();
    WriteSettings(record);
    record["model"] = m_model;
    return record;
}

void MeshCollider::Deserialize(const json& record)
{
    if (HoldsNoSettings(record))
        return Initialize();
    ReadSettings(record);
    m_model = ReadValue<std::string>(record, "model");
    if (const Mesh* loaded = m_resourceManager ? m_resourceManager->GetResource<Mesh>(m_model) : nullptr)
        return SetMesh(loaded);
    SetMesh(nullptr);
    // The handlers are listed before the wait is entered, so an announcement that follows it is
    // heard.
    Listen(true);
    if (m_resourceManager && GetOwner())
        m_resourceManager->WaitForLoadNotification(GetOwner(), m_model);
}

Vec3 MeshCollider::GetPosition() const
{
    const Transform* transform = OwnerTransform();
    return transform ? transform->GetWorldPosition() : Vec3(0, 0, 0);
}

Mat3x3 MeshCollider::GetRotationMatrix() const
{
    const Transform* transform = OwnerTransform();
    return transform ? transform->GetRotationMatrix3() : Mat3x3();
}

Mat4x4 MeshCollider::GetTransformMatrix() const
{
    const Transform* transform = OwnerTransform();
    return transform ? transform->GetTransformMatrix() : Mat4x4();
}

void MeshCollider::DebugDraw(Graphics* graphics, Vec3 colour)
{
    if (!m_physicalMesh)
        return;
    const Mat4x4 world = GetTransformMatrix();
    for (const PhysicalTriangleMesh& record : m_physicalMesh->GetTriangles())
    {
        // The stored corners are already at the model scale, so the owner's matrix alone places
        // them. The modulo closes the outline: edges 0-1, 1-2, 2-0.
        Vec3 v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = world.Transform3(record.triangle.vertices[k]);
        for (int k = 0; k < 3; ++k)
            graphics->DrawLine(v[k], v[(k + 1) % 3], colour, false);
    }
}
}
