#pragma once

#include "Components/RecordComponent.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/Vec3.h"

#include <atomic>
#include <string>
#include <vector>

namespace OrvaneEngine
{
class Graphics;
class Material;
class Mesh;
class Model;
class ShaderProgram;

// Puts one mesh on screen with one material: the model matrix its camera has computed on
// a worker, and the three draws the camera's passes make (geometry, forward for
// transparent materials, shadow). Its own persistence comes with the render components;
// meanwhile it keeps the record it was read from.
class MeshRenderer : public RecordComponent
{
public:
    // White outline colour, no mesh or material, every flag off, identity local matrix.
    void Initialize() override;

    // Stores the renderer and takes its material "default.mat" (null when not loaded).
    void SetGraphics(Graphics* system);
    Graphics* GetGraphics() const { return m_graphics; }

    // The model's first mesh; a model without meshes leaves only a null mesh.
    void SetMesh(Model* model);
    // Bone matrices cleared; a mesh brings the material named after it, else "default.mat".
    void SetMesh(const Mesh* mesh);
    const Mesh* GetMesh() const { return m_mesh; }
    Model* GetModel() const { return nullptr; }
    // Null is ignored.
    void SetMaterial(const Material* material);
    // Null included; the index is ignored (there is one material).
    void SetMaterial(unsigned index, const Material* material);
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

    // On a worker: the owner's world matrix at the model scale, transposed for upload;
    // then the counter goes up by one.
    void ComputeTransform(std::atomic<unsigned>* counter);
    // The caller has bound the mesh's vertex array (and the program, for the first).
    void GeometryPassRender(ShaderProgram& program);
    void Render();
    void ShadowRender(ShaderProgram program);

private:
    // "<mesh>.mat" when loaded, else "default.mat", else null.
    void TakeMeshMaterial(const std::string& meshName);
    // "parentoffset", the skinning selector and the bone elements for a draw.
    void UploadSkinning(const ShaderProgram& program, const char* selector, const Mat4x4& animatedOffset) const;
    void DrawElements() const;

    const Mesh* m_mesh = nullptr;
    const Material* m_material = nullptr;
    bool m_castShadows = false;
    bool m_castDecals = false;
    bool m_outline = false;
    bool m_static = false;
    Vec3 m_outlineColour{1, 1, 1};
    std::string m_modelName;
    Graphics* m_graphics = nullptr;
    Mat4x4 m_modelMatrix;
    Mat4x4 m_localMatrix;
    std::vector<Mat4x4> m_boneMatrices;
};
}
