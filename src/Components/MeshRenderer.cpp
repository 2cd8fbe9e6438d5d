#include "Components/MeshRenderer.h"

#include "Components/Mesh.h"
#include "Components/Transform.h"
#include "System/GameObjects/GameObject.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/ShaderProgram.h"

#include <GL/glew.h>

#include <array>

namespace OrvaneEngine
{
namespace
{
constexpr float kModelScale = 0.025f;

// "gBones[i]", built once: the draws name them every frame.
const std::string& BoneName(std::size_t i)
{
    static const std::array<std::string, 64> names = [] {
        std::array<std::string, 64> built;
        for (std::size_t k = 0; k < built.size(); ++k)
            built[k] = "gBones[" + std::to_string(k) + "]";
        return built;
    }();
    static thread_local std::string beyond;
    if (i < names.size())
        return names[i];
    beyond = "gBones[" + std::to_string(i) + "]";
    return beyond;
}

Mat4x4 WithoutTranslation(Mat4x4 m)
{
    m.m[3] = m.m[7] = m.m[11] = 0;
    return m;
}

Material* FindMaterial(Graphics* graphics, const std::string& name)
{
    ResourceManager* resources = graphics ? graphics->GetResourceManager() : nullptr;
    return resources ? resources->GetResource<Material>(name) : nullptr;
}
}

void MeshRenderer::Initialize()
{
    RecordComponent::Initialize();
    m_outlineColour = Vec3(1, 1, 1);
    m_mesh = nullptr;
    m_material = nullptr;
    m_castShadows = m_castDecals = m_outline = m_static = false;
    m_localMatrix.Identity();
}

void MeshRenderer::SetGraphics(Graphics* system)
{
    m_graphics = system;
    m_material = FindMaterial(system, "default.mat");
}

void MeshRenderer::TakeMeshMaterial(const std::string& meshName)
{
    const Material* own = FindMaterial(m_graphics, meshName + ".mat");
    m_material = own ? own : FindMaterial(m_graphics, "default.mat");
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

void MeshRenderer::SetMaterial(unsigned, const Material* material)
{
    m_material = material;
}

void MeshRenderer::SetStatic(bool isStatic)
{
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

bool MeshRenderer::HasTransparency() const
{
    return m_material && m_material->HasTransparency();
}

bool MeshRenderer::IsEmissive() const
{
    if (!m_material)
        return false;
    const Vec3 e = m_material->GetEmissiveColour();
    // NaN counts as a colour too.
    return !(e.x == 0) || !(e.y == 0) || !(e.z == 0);
}

void MeshRenderer::ComputeTransform(std::atomic<unsigned>* counter)
{
    const GameObject* owner = GetOwner();
    const Transform* transform = owner ? owner->GetComponent<Transform>() : nullptr;
    Mat4x4 w = transform ? transform->GetTransformMatrix() : Mat4x4();
    // W x diag(s, s, s, 1) scales the first three columns.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            w.m[4 * r + c] *= kModelScale;
    m_modelMatrix = w.Transpose();
    counter->fetch_add(1, std::memory_order_seq_cst);
}

void MeshRenderer::UploadSkinning(const ShaderProgram& program, const char* selector,
                                  const Mat4x4& animatedOffset) const
{
    if (m_boneMatrices.empty())
    {
        program.SetMat4("parentoffset", WithoutTranslation(m_localMatrix).Transpose());
        if (selector)
            program.SetInt(selector, 0);
        program.SetMat4("gBones[1]", Mat4x4());
        return;
    }
    if (selector)
        program.SetInt(selector, 1);
    program.SetMat4("parentoffset", animatedOffset.Transpose());
    for (std::size_t i = 0; i < m_boneMatrices.size(); ++i)
        program.SetMat4(BoneName(i), m_boneMatrices[i].Transpose());
}

void MeshRenderer::DrawElements() const
{
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(m_mesh->GetIndices().size()), GL_UNSIGNED_INT, nullptr);
}

void MeshRenderer::GeometryPassRender(ShaderProgram& program)
{
    if (!m_mesh || !m_material)
        return;
    m_material->Apply(program);
    program.SetMat4("model", m_modelMatrix);
    const int flags = (m_castDecals ? 1 : 0) | (m_outline ? 2 : 0) | (m_boneMatrices.empty() ? 0 : 4);
    program.SetInt("flags", flags);
    program.SetVec3("outlineColour", m_outlineColour);
    UploadSkinning(program, nullptr, Mat4x4());
    DrawElements();
}

void MeshRenderer::Render()
{
    if (!m_mesh || !m_material)
        return;
    const ShaderProgram program = m_material->GetShaderProgram();
    program.EnableShader();
    m_material->Apply(program);
    program.SetMat4("model", m_modelMatrix);
    UploadSkinning(program, "hasAnimation", Mat4x4());
    DrawElements();
}

void MeshRenderer::ShadowRender(ShaderProgram program)
{
    if (!m_mesh)
        return;
    program.EnableShader();
    program.SetMat4("model", m_modelMatrix);
    // Skinned shadows undo the mesh's own placement, which the bones carry.
    const Mat4x4& own = m_mesh->GetTransform();
    Mat4x4 offset;
    offset.m[3] = -own.m[3];
    offset.m[7] = -own.m[7];
    offset.m[11] = -own.m[11];
    UploadSkinning(program, "hasAnimation", offset);
    DrawElements();
}
}
