#pragma once

#include "Components/Collider.h"
#include "System/Event/EventListener.h"
#include "System/Event/ResourceEvents.h"
#include "System/Math/Mat3x3.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/Vec3.h"

#include <string>

namespace OrvaneEngine
{
class EventManager;
class Graphics;
class Mesh;
class PhysicalMesh;
class ResourceManager;

// Collides with the triangles of a collision mesh placed by the owner's transform. The
// mesh is a resource named by "model": bound when it is loaded, or when it is announced to
// the owner later under that name.
class MeshCollider : public Collider
{
public:
    MeshCollider() = default;
    // The copy listens nowhere.
    MeshCollider(const MeshCollider& other);
    MeshCollider& operator=(const MeshCollider&) = delete;

    // The shared settings reset, no mesh, and the owner's announcements listened to.
    void Initialize() override;
    // Stops listening.
    void Destroy() override;
    json Serialize() const override;
    // Reads the settings and "model", then takes the mesh of that name when it is loaded
    // and otherwise waits for it to be announced.
    void Deserialize(const json& record) override;

    const Mesh* GetMesh() const { return m_mesh; }
    // The mesh, its collision data and its name as the model; null drops both, keeping the name.
    void SetMesh(const Mesh* mesh);
    const PhysicalMesh* GetPhyMesh() const { return m_physicalMesh; }
    void SetPhyMesh(const PhysicalMesh* mesh) { m_physicalMesh = mesh; }
    const std::string& GetModel() const { return m_model; }
    // Stores the pointer, nothing else.
    void SetResourceManager(ResourceManager* manager) { m_resourceManager = manager; }
    ResourceManager* GetResourceManager() const { return m_resourceManager; }

    // The owner's world position, rotation and matrix; zero, identity and identity without
    // a Transform.
    Vec3 GetPosition() const;
    Mat3x3 GetRotationMatrix() const;
    Mat4x4 GetTransformMatrix() const;
    void DebugDraw(Graphics* graphics, Vec3 colour);

    // On the owner's own manager: takes a mesh announced under the model's name.
    void ListenResourceReady(ResourceReadyEvent* event);
    void ListenMeshUnload(ResourceUnloadEvent<Mesh>* event);

private:
    // Each handler is listed once on the owner's manager, however often this is asked.
    void Listen(bool meshUnloads);

    const Mesh* m_mesh = nullptr;
    const PhysicalMesh* m_physicalMesh = nullptr;
    std::string m_model;
    ResourceManager* m_resourceManager = nullptr;
    EventListener m_listener;
    // The manager the handlers are listed on, and which of them.
    EventManager* m_listenedTo = nullptr;
    bool m_hearsReady = false;
    bool m_hearsUnload = false;
};
}
