// Each frame before the passes: what the camera sees, its model matrices and draw lists
// (worker tasks), and the three shadow cascades.
#include "Components/Camera.h"

#include "Components/Mesh.h"
#include "Components/MeshRenderer.h"
#include "Components/Transform.h"
#include "System/GameObjects/Factory.h"
#include "System/GameObjects/GameObject.h"
#include "System/Graphics/Graphics.h"
#include "System/Math/AABB.h"
#include "System/Math/OEMath.h"
#include "System/Task/TaskScheduler.h"

#include <GL/glew.h>

#include <algorithm>
#include <cfloat>
#include <thread>

namespace OrvaneEngine
{
namespace
{
// Dividing by a zero length would give NaN components, so a zero vector comes back as zero. In
// ApplyShadows such a light has y 0, which fails the 0.4 test, and no shadow is cast.
Vec3 UnitOrZero(const Vec3& v)
{
    const float length = v.Length();
    return length == 0 ? Vec3(0, 0, 0) : v / length;
}

// The renderer at a visible-list key when the camera may draw it.
MeshRenderer* Drawable(Factory<MeshRenderer>& pool, unsigned key, unsigned mask)
{
    // The key is looked up before the pool is indexed with it, so a key without a renderer is
    // dropped here.
    if (!pool.contains(key))
        return nullptr;
    MeshRenderer& renderer = pool[key];
    // The layer is tested as a bit set: layer 2 under mask 3 gives 2 and is drawn, layer 4 under
    // mask 3 gives 0 and is not.
    if (!renderer.GetIfEnabled() || (renderer.GetOwner()->GetLayerID() & mask) == 0)
        return nullptr;
    return &renderer;
}

// Null means that the caller does the work itself on its own thread, as ApplyShadows does.
TaskScheduler* Scheduler()
{
    Graphics* graphics = Graphics::GetRenderer();
    return graphics ? graphics->GetScheduler() : nullptr;
}
}

bool Camera::ApplyViewport(const Vec2& size)
{
    // Written as a negated "above 0" test so that a NaN component is refused too. It also keeps
    // the division below from a zero height.
    if (!(size.x > 0 && size.y > 0))
        return false;
    m_aspectRatio = size.x / size.y;
    // Each factor is truncated before the product, as stored levels expect.
    const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    glViewport(static_cast<int>(m_viewportPosition.x) * w, static_cast<int>(m_viewportPosition.y) * h,
               static_cast<int>(m_viewportSize.x) * w, static_cast<int>(m_viewportSize.y) * h);
    return true;
}

// Has to run before Render in a frame, which draws from the lists, matrices and shadow maps made
// here. It can return while the two sort tasks are still at work on the lists.
void Camera::PreRender(Factory<MeshRenderer>& meshes, DynamicAabbTree& first, DynamicAabbTree& second,
                       const Vec2& size)
{
    ClearFrameBuffers();
    // The lists can be emptied without a lock because Render waits for both sort flags, so no sort
    // from the frame before is still using them.
    m_visible.clear();
    m_opaque.clear();
    m_transparent.clear();
    m_opaqueSorted.store(false);
    m_transparentSorted.store(false);
    m_drew = ApplyViewport(size);
    if (!m_drew)
    {
        // Nothing to draw at: the passes find empty lists and need not wait.
        m_opaqueSorted.store(true);
        m_transparentSorted.store(true);
        return;
    }

    if (m_frustumCulling)
    {
        // The queries test against the stored frustum, so it has to be rebuilt first or they would
        // cull with the last frame's view.
        UpdateFrustum();
        first.Query(m_frustum, m_visible);
        second.Query(m_frustum, m_visible);
    }
    else
    {
        const AABB everything(Vec3(0, 0, 0), Vec3(FLT_MAX, FLT_MAX, FLT_MAX));
        first.Query(everything, m_visible);
        second.Query(everything, m_visible);
    }
    // Needed even with shadows switched off: this call also computes the model matrices, fills the
    // two draw lists and starts their sorts.
    ApplyShadows(meshes);
}

void Camera::SortOpaque()
{
    // Renderers sharing a mesh end up adjacent, so a vertex array is bound once per run.
    std::sort(m_opaque.begin(), m_opaque.end(),
              [](const MeshRenderer* a, const MeshRenderer* b) { return a->GetMesh() < b->GetMesh(); });
    // Stored last, so that a thread which sees true also sees the finished order. The same holds
    // for the transparent list.
    m_opaqueSorted.store(true);
}

void Camera::SortTransparent()
{
    const Vec3 eye = m_sortEye;
    auto distance = [&eye](const MeshRenderer* r) {
        // Squared lengths sort the same way as lengths and save the root: distances 3 and 5
        // compare as 9 and 25, and the 25 is drawn first.
        return (r->GetOwner()->GetComponent<Transform>()->GetWorldPosition() - eye).LengthSqr();
    };
    // Far to near.
    std::sort(m_transparent.begin(), m_transparent.end(),
              [&distance](const MeshRenderer* a, const MeshRenderer* b) { return distance(a) > distance(b); });
    m_transparentSorted.store(true);
}

void Camera::ApplyShadows(Factory<MeshRenderer>& meshes)
{
    Graphics* graphics = Graphics::GetRenderer();
    ShaderProgram& shadow = graphics->GetShadowShader();
    shadow.EnableShader();
    glCullFace(GL_FRONT);

    const Vec3 light = UnitOrZero(graphics->GetShadowLightPosition());
    const Vec3 forward = UnitOrZero(OwnerTransform().GetRotationMatrix3().GetCol3(2));

    m_transformTasks.store(0);
    m_opaque.clear();
    m_transparent.clear();
    TaskScheduler* scheduler = Scheduler();
    unsigned posted = 0;
    for (const auto& entry : m_visible)
    {
        MeshRenderer* renderer = Drawable(meshes, entry.second, m_cameraMask);
        if (!renderer)
            continue;
        (renderer->HasTransparency() ? m_transparent : m_opaque).push_back(renderer);
        if (scheduler)
            scheduler->AddTask(renderer, &MeshRenderer::ComputeTransform, &m_transformTasks);
        else
            renderer->ComputeTransform(&m_transformTasks);
        ++posted;
    }
    // Compares finished tasks with posted ones, which relies on ComputeTransform adding one to the
    // counter it is given. The shadow draws below need the matrices. With nothing posted, 0 equals
    // 0 and there is no wait.
    while (m_transformTasks.load() != posted)
        std::this_thread::yield();

    // Set before the sort task is posted, so the worker reads a fixed eye. From the posting on,
    // the main thread must leave both draw lists alone until their flags are set.
    m_sortEye = GetPosition();
    if (scheduler)
    {
        scheduler->AddTask(this, &Camera::SortOpaque);
        scheduler->AddTask(this, &Camera::SortTransparent);
    }
    else
    {
        SortOpaque();
        SortTransparent();
    }

    // The shadows are drawn from the visible list alone while the sorts run.
    const bool cast = light.y > 0.4f && graphics->GetIfShadowsEnabled();
    Vec3 eye = GetPosition();
    for (int i = 0; i < 3; ++i)
    {
        m_shadowMaps[i].BindFrameBuffer();
        const Mat4x4 lightView = OEMath::GetLookAtMat(eye, eye - light, Vec3(0, 1, 0));
        const float s = m_cascadeSplits[i + 1];
        // The split is half the width of the cascade's box: a split of 10 covers 20 by 20 units.
        // The far plane grows by cascade to 20, 40 and 60.
        const Mat4x4 ortho = OEMath::GetOrthoProjMat(-s, s, -s, s, -20, 20.0f * static_cast<float>(i + 1));
        // Both in GL element order: (O V) stored is V's array times O's transpose.
        m_lightSpace[i] = lightView * ortho.Transpose();
        shadow.EnableShader();
        shadow.SetMat4("lightSpaceMatrix", m_lightSpace[i]);
        // Moves the next cascade's centre on by a quarter of this split, and the steps add up:
        // splits of 10 and 40 put the third cascade 2.5 + 10 = 12.5 units ahead.
        eye = eye + forward * (s * 0.25f);
        // Skips the drawing but not the matrix, which the lighting pass sends to its shader either
        // way. A unit y of 0.4 is a light about 24 degrees above the horizon.
        if (!cast)
            continue;
        unsigned bound = 0;
        for (const auto& entry : m_visible)
        {
            MeshRenderer* renderer = Drawable(meshes, entry.second, m_cameraMask);
            if (!renderer || !renderer->GetMesh())
                continue;
            const unsigned vao = renderer->GetMesh()->GetVAO();
            if (vao != bound)
            {
                glBindVertexArray(vao);
                bound = vao;
            }
            if (renderer->GetIfCastShadows())
                renderer->ShadowRender(shadow);
        }
        glBindVertexArray(0);
    }
    // Front faces were culled for the shadow maps; the passes in Render expect back faces to be
    // culled again.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}
}
