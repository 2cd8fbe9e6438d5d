#pragma once

#include "Components/RecordComponent.h"
#include "System/Math/Mat4x4.h"

namespace OrvaneEngine
{
class Graphics;
class Mesh;

// Draws a mesh. So far what the renderer's culling reads (the mesh, the local matrix, the
// static flag); materials, drawing and persistence of its own come with the render
// components, and meanwhile it keeps the record it was read from.
class MeshRenderer : public RecordComponent
{
public:
    // No mesh, not static, identity local matrix.
    void Initialize() override;

    // Stores the renderer; taking the material "default.mat" comes with the resources.
    void SetGraphics(Graphics* system) { m_graphics = system; }
    Graphics* GetGraphics() const { return m_graphics; }

    void SetMesh(const Mesh* mesh) { m_mesh = mesh; }
    const Mesh* GetMesh() const { return m_mesh; }
    void SetLocalMatrix(const Mat4x4& matrix) { m_localMatrix = matrix; }
    const Mat4x4& GetLocalMatrix() const { return m_localMatrix; }
    // A change moves the culling box between the renderer's two trees.
    void SetStatic(bool isStatic);
    bool GetIfStatic() const { return m_static; }

private:
    const Mesh* m_mesh = nullptr;
    Graphics* m_graphics = nullptr;
    Mat4x4 m_localMatrix;
    bool m_static = false;
};
}
