#pragma once

#include "Components/Component.h"
#include "System/Event/EventListener.h"
#include "System/Event/ResourceEvents.h"
#include "System/Graphics/PendingNames.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/Triangle.h"
#include "System/Math/Vec3.h"

#include <atomic>
#include <string>
#include <vector>

namespace OrvaneEngine
{
class EventManager;
class Graphics;
class Material;
class Mesh;
class Model;
class ResourceManager;
class ShaderProgram;

// Puts one mesh on screen with one material: the model matrix its camera has computed on
// a worker, and the draws the camera's passes make (geometry, forward for transparent
// materials, shadow) plus the editor's highlight. Mesh and material are found by name and,
// when not loaded yet, awaited: each ready event binds one awaited name.
class MeshRenderer : public Component
{
public:
    MeshRenderer() = default;
    // The copy listens nowhere.
    MeshRenderer(const MeshRenderer& other);
    MeshRenderer& operator=(const MeshRenderer&) = delete;

    // Listens to its owner's announcements and the system's model unloads; white outline
    // colour, no mesh or material, every flag off, identity local matrix.
    void Initialize() override;
    // Stops listening.
    void Destroy() override;
    // Eight keys. A renderer still waiting writes the names it waits for.
    json Serialize() const override;
    // "ModelName" is required; the other keys fall back to their defaults in groups.
    void Deserialize(const json& record) override;
    // The loader thread reads; the look-ups, waits and subscriptions run on the main thread.
    void DeserializeAsync(const json& record, GFactory* objects) override;

    // Stores the renderer and takes its material "default.mat" (null when not loaded).
    void SetGraphics(Graphics* system);
    Graphics* GetGraphics() const { return m_graphics; }

    // The loaded mesh of that name (and its own material, else "default.mat"), or a wait
    // for it; the bone matrices are cleared either way.
    void SetMesh(const std::string& name);
    // The model's first mesh; a model without meshes leaves only a null mesh.
    void SetMesh(Model* model);
    // Bone matrices cleared; a mesh brings the material named after it, else "default.mat".
    void SetMesh(const Mesh* mesh);
    const Mesh* GetMesh() const { return m_mesh; }
    Model* GetModel() const { return nullptr; }
    const std::string& GetModelName() const { return m_modelName; }
    // Null is ignored.
    void SetMaterial(const Material* material);
    // Null included; the index is ignored (there is one material).
    void SetMaterial(unsigned index, const Material* material);
    // A loaded material of that name; other names change nothing.
    void SetMaterial(const std::string& name);
    void SetMaterial(unsigned index, const std::string& name);
    // Kept for the exported interface; one material serves every draw.
    void SetMaterial(std::vector<const Material*>&) {}
    // The material, null included; the slot is always 0.
    unsigned AddMaterial(const Material* material);
    unsigned AddMaterial(const std::string& name);
    const Material* GetMaterial(unsigned = 0) const { return m_material; }

    void SetIfCastShadows(bool on) { m_castShadows = on; }
    bool GetIfCastShadows() const { return m_castShadows; }
    // Decal receiving changes only through a loaded document.
    void SetIfCastDecals(bool) {}
    bool GetIfCastDecals() const { return m_castDecals; }
    void SetIfOutline(bool on) { m_outline = on; }
    bool GetIfOutline() const { return m_outline; }
    void SetOutlineColour(Vec3 colour) { m_outlineColour = colour; }
    Vec3 GetOutlineColour() const { return m_outlineColour; }
    void SetLocalMatrix(const Mat4x4& matrix) { m_localMatrix = matrix; }
    const Mat4x4& GetLocalMatrix() const { return m_localMatrix; }
    // The cached model matrix as uploaded (transposed).
    const Mat4x4& GetMVP() const { return m_modelMatrix; }
    std::vector<Mat4x4>& GetAnimationTransforms() { return m_boneMatrices; }
    void Update(float) {}
    // A change moves the culling box between the renderer's two trees.
    void SetStatic(bool isStatic);
    bool GetIfStatic() const { return m_static; }

    bool HasTransparency() const;
    bool IsEmissive() const;
    // The mesh's triangles go in front of what out holds.
    void PopulateTransparentTriangleVector(std::vector<Triangle>& out) const;

    // The names awaited, one entry per wait.
    const PendingNames& GetPendingNames() const { return m_pending; }

    // On a worker: the owner's world matrix at the model scale, transposed for upload;
    // then the counter goes up by one.
    void ComputeTransform(std::atomic<unsigned>* counter);
    // The caller has bound the mesh's vertex array (and the program, for the first and
    // the last).
    void GeometryPassRender(ShaderProgram& program);
    void Render();
    void ShadowRender(ShaderProgram program);
    // The mesh 5 % larger in flat red, placed by the owner's local values alone.
    void GeometryPassRenderOutline(ShaderProgram& program);

private:
    // What a document asks of the resource manager, read before anything is bound.
    struct Wanted
    {
        std::string material;
        bool materialRead = false;
    };

    // "<mesh>.mat" when loaded, else "default.mat", else null.
    void TakeMeshMaterial(const std::string& meshName);
    ResourceManager* Resources() const;
    // Enters owner in the waiting list for name and keeps the name.
    void Await(GameObject* owner, const std::string& name);
    // The groups with defaults; the required "ModelName" is read first.
    Wanted Read(const json& record);
    // Binds or awaits what was read; a material that is not loaded is awaited only when
    // the mesh is, or when awaitMaterial says so.
    void Bind(GameObject* owner, const Wanted& wanted, bool awaitMaterial);
    // Each handler is listed once per manager, however often this is asked.
    void Listen(GameObject* owner);
    void StopListening();
    void HandleResourceReadyEvent(ResourceReadyEvent* event);
    void HandleResourceUnloadEvent(ResourceUnloadEvent<Model>* event);

    // "parentoffset", the skinning selector and the bone elements for a draw.
    void UploadSkinning(const ShaderProgram& program, const char* selector, const Mat4x4& unskinnedOffset,
                        const Mat4x4& skinnedOffset) const;
    // A translation by minus the mesh's own.
    Mat4x4 MeshOffset() const;
    void DrawElements() const;

    const Mesh* m_mesh = nullptr;
    const Material* m_material = nullptr;
    bool m_castShadows = false;
    bool m_castDecals = false;
    bool m_outline = false;
    bool m_static = false;
    Vec3 m_outlineColour{1, 1, 1};
    std::string m_modelName;
    // The material name a load waits for; saved while it is still awaited.
    std::string m_awaitedMaterial;
    EventListener m_listener;
    EventManager* m_ownEvents = nullptr;
    EventManager* m_systemEvents = nullptr;
    Graphics* m_graphics = nullptr;
    Mat4x4 m_modelMatrix;
    Mat4x4 m_localMatrix;
    std::vector<Mat4x4> m_boneMatrices;
    PendingNames m_pending;
};
}
