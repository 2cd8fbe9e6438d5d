/*
 * Updates the enabled particle emitters each frame, gathers their particles by camera and draws
 * them as instanced quads. Update starts one UpdateEmitter call per enabled emitter, as a task
 * where there is a scheduler, and each call ends by queuing a done event. The handler counts
 * these; the last one makes PushParticles rebuild the sorted lists and then queues a
 * GameSyncEvent. RenderParticleVFX draws one camera's lists through DrawList and Flush. The lists
 * point at the emitters' particles, so generations are compared before drawing. InitializeSystem
 * has to run on the GL thread before anything can be drawn.
 */
#include "System/Graphics/ParticleSystem.h"

#include "Components/Camera.h"
#include "Components/Transform.h"
#include "Core/Assert.h"
#include "Core/BuildKind.h"
#include "Core/Profiler.h"
#include "System/Event/EventManager.h"
#include "System/GameObjects/GameObject.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ShaderProgram.h"
#include "System/Task/TaskScheduler.h"

#include <GL/glew.h>

#include <algorithm>
#include <exception>
#include <iostream>
#include <limits>

namespace OrvaneEngine
{

namespace
{
// Six corners of two triangles that form a unit square around the origin, three floats each.
// kTexCoords pairs with them by position: the first corner (-0.5, -0.5) gets (0, 0), the third
// (0.5, 0.5) gets (1, 1).
constexpr float kQuad[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0, -0.5f, -0.5f, 0};
constexpr float kTexCoords[] = {0, 0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0};
constexpr const char* kSamplers[ParticleSystem::kTextureUnits] = {"tex0", "tex1", "tex2", "tex3",
                                                                  "tex4", "tex5", "tex6", "tex7"};
// Full rate within 100 units of a camera.
constexpr float kFullRateDistanceSq = 10000.0f;

// Needs the target vertex array bound. The attribute remembers the buffer bound at this call, so
// Flush can refill the buffers without setting the array up again. Divisor 0 advances per vertex,
// 1 per instance.
void InstanceAttribute(GLuint index, GLuint buffer, GLint size, GLuint divisor)
{
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, size * sizeof(float), nullptr);
    glVertexAttribDivisor(index, divisor);
}
}

ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::InitializeSystem()
{
    if (m_systemEventManager)
        m_listener.Register(m_systemEventManager, this, &ParticleSystem::HandlePageTaskDoneEvent);
    // The listener is registered before this test, so done events are handled even when this runs
    // off the GL thread. A nonzero m_vao also marks that the GL objects exist.
    if (!Graphics::OnGLThread() || m_vao)
        return;

    glGenBuffers(1, &m_quadBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
    glGenBuffers(1, &m_texCoordBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_texCoordBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kTexCoords), kTexCoords, GL_STATIC_DRAW);

    m_white.Create();

    glGenBuffers(1, &m_colorBuffer);
    glGenBuffers(1, &m_positionBuffer);
    glGenBuffers(1, &m_infoBuffer);

    // The draws' own vertex array holds every attribute they read, with its divisor;
    // the others stay disabled in it, so nothing leaks to or from the other passes.
    GLint previous = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous);
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    InstanceAttribute(0, m_quadBuffer, 3, 0);
    InstanceAttribute(1, m_texCoordBuffer, 2, 0);
    InstanceAttribute(2, m_colorBuffer, 4, 1);
    InstanceAttribute(3, m_positionBuffer, 3, 1);
    InstanceAttribute(4, m_infoBuffer, 3, 1);
    glBindVertexArray(static_cast<GLuint>(previous));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleSystem::TerminateSystem()
{
    if (!m_vao)
        return;
    const GLuint buffers[] = {m_quadBuffer, m_texCoordBuffer, m_colorBuffer, m_positionBuffer, m_infoBuffer};
    glDeleteBuffers(5, buffers);
    glDeleteVertexArrays(1, &m_vao);
    m_white.Release();
    // With this at 0, RenderParticleVFX draws nothing and InitializeSystem can build the objects
    // anew.
    m_vao = 0;
    m_quadBuffer = m_texCoordBuffer = m_colorBuffer = m_positionBuffer = m_infoBuffer = 0;
}

void ParticleSystem::Update(float dt)
{
    m_updates.fetch_add(1);
    OE_ASSERT(m_systemEventManager != NULL);
    if (m_profiler && !IsGameBuild())
        m_profiler->BeginSection<ParticleSystem>("Update");

    // One walk: the count and the tasks come from the same list, so a change to the pool
    // meanwhile cannot leave the frame waiting for a task never queued.
    m_live.clear();
    if (m_factory)
        if (Factory<ParticleEmitter>* pool = m_factory->FindComponentPool<ParticleEmitter>())
            for (ParticleEmitter& emitter : *pool)
                if (emitter.GetIfEnabled())
                    m_live.push_back(&emitter);
    // Both counters are set before the first task is added, because a task may report while others
    // are still being queued. The minimum of 1 matches the single event sent below for a frame
    // without emitters.
    m_pageDone = 0;
    m_noOfPages = std::max<unsigned>(1, static_cast<unsigned>(m_live.size()));
    if (m_live.empty())
    {
        m_systemEventManager->QueueEvent<PageTaskDoneEvent<ParticleEmitter>>();
        return;
    }
    for (ParticleEmitter* emitter : m_live)
        if (m_scheduler)
            m_scheduler->AddTask(this, &ParticleSystem::UpdateEmitter, emitter, dt);
        else
            UpdateEmitter(emitter, dt);
}

void ParticleSystem::UpdateEmitter(ParticleEmitter* emitter, float dt)
{
    try
    {
        OE_ASSERT(emitter->GetOwner()->GetComponent<Transform>());
        const Vec3 position = emitter->GetOwner()->GetComponent<Transform>()->GetWorldPosition();
        float nearest = std::numeric_limits<float>::max();
        bool full = false;
        if (Factory<Camera>* cameras = m_factory ? m_factory->FindComponentPool<Camera>() : nullptr)
            for (Camera& camera : *cameras)
            {
                if (!camera.GetIfEnabled())
                    continue;
                GameObject* owner = camera.GetOwner();
                OE_ASSERT(owner);
                // The editor's own camera does not make emitters emit.
                if (!IsGameBuild() && owner->GetName() == "_EDITORCAMERA")
                    continue;
                const Transform* trans = owner->GetComponent<Transform>();
                OE_ASSERT(trans);
                const float d2 = (position - trans->GetWorldPosition()).LengthSqr();
                nearest = std::min(nearest, d2);
                if (d2 <= kFullRateDistanceSq)
                {
                    full = true;
                    break;
                }
            }
        // Beyond the full-rate distance the share falls with the squared distance: a nearest
        // camera 200 units away gives 10000 / 40000 = 0.25. If no camera counted, nearest is still
        // the float maximum and the share is practically zero.
        if (full)
            emitter->Update(dt);
        else
            emitter->UpdateWithPercent(dt, kFullRateDistanceSq / nearest);
    }
    catch (const std::exception& e)
    {
        // The exception ends here, so a failing emitter neither stops the others nor skips the
        // event below.
        const GameObject* owner = emitter->GetOwner();
        std::cout << "ParticleSystem: the emitter of object " << (owner ? owner->GetID() : Component::kNone) << " \""
                  << (owner ? owner->GetName() : std::string()) << "\" failed its update: " << e.what()
                  << std::endl;
    }
    // Whatever happened: the frame waits for this report.
    m_systemEventManager->QueueEvent<PageTaskDoneEvent<ParticleEmitter>>();
}

void ParticleSystem::HandlePageTaskDoneEvent(PageTaskDoneEvent<ParticleEmitter>*)
{
    // With three emitters the first two reports return early and the third goes on. By then every
    // UpdateEmitter call of the frame has done its work, so PushParticles can read the emitters'
    // lists.
    ++m_pageDone;
    if (m_pageDone < m_noOfPages)
        return;
    OE_ASSERT(m_pageDone == m_noOfPages);
    PushParticles();
    if (m_profiler && !IsGameBuild())
        m_profiler->EndSection<ParticleSystem>("Update");
    m_systemEventManager->QueueEvent<GameSyncEvent>();
}

void ParticleSystem::PushParticles()
{
    // The lists keep their cameras and capacity from frame to frame.
    for (auto& [id, list] : m_alpha)
        list.clear();
    for (auto& [id, list] : m_additive)
        list.clear();
    m_sources.clear();
    Factory<ParticleEmitter>* pool = m_factory ? m_factory->FindComponentPool<ParticleEmitter>() : nullptr;
    if (!pool)
        return;
    for (ParticleEmitter& emitter : *pool)
    {
        if (!emitter.GetIfEnabled())
            continue;
        // Entries name their emitter by this index, which is also its place in m_drawable. The
        // generation's present value is stored beside it for RenderParticleVFX to compare.
        const unsigned source = static_cast<unsigned>(m_sources.size());
        ParticleEmitter::Generation generation = emitter.GetGeneration();
        const unsigned value = generation->load();
        m_sources.push_back({std::move(generation), value});
        Lists& lists = emitter.GetAdditiveBlending() ? m_additive : m_alpha;
        for (const auto& [camera, particles] : emitter.GetCameraLists())
        {
            if (particles.empty())
                continue;
            List& list = lists[camera];
            for (const auto& [depth, particle] : particles)
                list.push_back({depth, source, particle});
        }
    }
    // Sorting waits until all emitters are in, so particles of different emitters seen by one
    // camera interleave by depth.
    for (Lists* lists : {&m_alpha, &m_additive})
        for (auto& [id, list] : *lists)
            std::sort(list.begin(), list.end(), CompareParticleDepth);
}

// The lists are emptied first, as their entries point at particles the emitters are then told to
// clear. Disabled emitters are left alone.
void ParticleSystem::ClearParticles()
{
    ++m_clears;
    for (auto& [id, list] : m_alpha)
        list.clear();
    for (auto& [id, list] : m_additive)
        list.clear();
    m_sources.clear();
    if (Factory<ParticleEmitter>* pool = m_factory ? m_factory->FindComponentPool<ParticleEmitter>() : nullptr)
        for (ParticleEmitter& emitter : *pool)
            if (emitter.GetIfEnabled())
                emitter.ClearParticles();
}

void ParticleSystem::RenderParticleVFX(unsigned cameraId, ShaderProgram& shader)
{
    ++m_vfxRenders;
    if (!m_vao)
        return;
    // A source whose generation has changed since PushParticles is not drawn, because its entries
    // may no longer point at the particles that were pushed. The test is made once per source, not
    // per particle.
    m_drawable.resize(m_sources.size());
    for (std::size_t i = 0; i < m_sources.size(); ++i)
        m_drawable[i] = m_sources[i].generation->load() == m_sources[i].value;

    // The vertex array and the active unit are put back at the end; the blend function stays as
    // the last drawn list set it.
    GLint previousArray = 0, previousUnit = GL_TEXTURE0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &previousUnit);
    glBindVertexArray(m_vao);
    const auto alpha = m_alpha.find(cameraId);
    if (alpha != m_alpha.end() && !alpha->second.empty())
    {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawList(alpha->second, shader);
    }
    const auto additive = m_additive.find(cameraId);
    if (additive != m_additive.end() && !additive->second.empty())
    {
        glBlendFunc(GL_ONE, GL_ONE);
        DrawList(additive->second, shader);
    }
    glBindVertexArray(static_cast<GLuint>(previousArray));
    glActiveTexture(static_cast<GLenum>(previousUnit));
}

void ParticleSystem::DrawList(const List& list, ShaderProgram& shader)
{
    // Texture name per unit; unit 0 is always white.
    std::array<unsigned, kTextureUnits> units{};
    unsigned used = 1;
    units[0] = m_white.GetName();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_white.GetName());
    for (unsigned i = 0; i < kTextureUnits; ++i)
        shader.SetInt(kSamplers[i], static_cast<int>(i));

    for (const Entry& entry : list)
    {
        if (!m_drawable[entry.source])
            continue;
        const Particle& p = *entry.particle;
        // A particle without a texture uses white, which the search finds at unit 0 without a new
        // binding.
        const unsigned texture = p.textureId ? p.textureId : m_white.GetName();
        unsigned unit = 0;
        while (unit < used && units[unit] != texture)
            ++unit;
        if (unit == used)
        {
            // Unit 0 stays white, so eight units hold seven other textures. One more draws the
            // batch and takes unit 1. Flush has to come before the rebinding, because the batched
            // particles name their texture by unit number.
            if (used == kTextureUnits)
            {
                Flush();
                used = 1;
                unit = 1;
            }
            units[unit] = texture;
            ++used;
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, texture);
        }
        const Vec3 world = p.position + p.origin;
        // The three arrays must grow in step: each instance reads four floats of color, three of
        // position and three of info, the last being the unit number as a float.
        m_colors.insert(m_colors.end(), {p.color.x, p.color.y, p.color.z, p.color.w});
        m_positions.insert(m_positions.end(), {world.x, world.y, world.z});
        m_infos.insert(m_infos.end(), {p.size, p.rotation, static_cast<float>(unit)});
        ++m_batch;
    }
    Flush();
}

void ParticleSystem::Flush()
{
    if (m_batch == 0)
        return;
    auto upload = [](GLuint buffer, const std::vector<float>& data) {
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // Gives the buffer a new store each time, so a draw issued earlier keeps the contents it
        // was given.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STATIC_DRAW);
    };
    upload(m_colorBuffer, m_colors);
    upload(m_positionBuffer, m_positions);
    upload(m_infoBuffer, m_infos);
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(m_batch));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ++m_draws;
    m_colors.clear();
    m_positions.clear();
    m_infos.clear();
    m_batch = 0;
}
}
