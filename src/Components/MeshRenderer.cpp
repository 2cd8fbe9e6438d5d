#include "Components/MeshRenderer.h"

#include "System/Graphics/Graphics.h"

namespace OrvaneEngine
{
void MeshRenderer::Initialize()
{
    RecordComponent::Initialize();
    m_mesh = nullptr;
    m_static = false;
    m_localMatrix.Identity();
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
}
