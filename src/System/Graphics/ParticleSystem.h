#pragma once

#include "Components/ParticleEmitter.h"
#include "Core/System.h"
#include "System/Event/FrameEvents.h"
#include "System/Graphics/WhiteTexture.h"

#include <array>
#include <atomic>
#include <map>
#include <vector>

namespace OrvaneEngine
{
class ShaderProgram;

// Runs every live emitter once a frame, one task each, at full rate near a camera and at
// a reduced rate beyond 100 units; when the last task has reported, the main thread merges
// the emitters' per-camera lists into an alpha-blended and an additive list per camera,
// sorts them back to front and counts the game sync point. Cameras draw their lists with
// instanced quads. It also owns the 1 x 1 white texture of untextured effects.
class ParticleSystem : public System
{
public:
    // One particle of a merged list; source names the emitter it came from.
    struct Entry
    {
        float depth;
        unsigned source;
        const Particle* particle;
    };
    using List = std::vector<Entry>;
    using Lists = std::map<unsigned, List>;

    ParticleSystem() = default;
    ~ParticleSystem() override;

    // Main thread: the shared quad, the white texture, the instance buffers and the
    // vertex array; without a rendering context only the subscription.
    void InitializeSystem() override;
    // Worker: one walk of the pool, then one task per live emitter (or one report).
    void Update(float dt) override;
    void TerminateSystem() override;

    // Task body, worker: the emitter's update by the nearest camera's distance, then its
    // report, which comes even when the update throws.
    void UpdateEmitter(ParticleEmitter* emitter, float dt);
    void HandlePageTaskDoneEvent(PageTaskDoneEvent<ParticleEmitter>*);
    // Main thread: the merged, sorted lists of this frame.
    void PushParticles();
    // Empties the lists and kills every live emitter's particles; the renderer calls it
    // when a level has loaded.
    void ClearParticles();
    // Main thread: one camera's lists, alpha-blended first, then additive. Entries of an
    // emitter resized, reloaded or gone since the push are passed over. The caller's
    // vertex array and active texture unit are restored.
    void RenderParticleVFX(unsigned cameraId, ShaderProgram& shader);

    // Farthest first.
    static bool CompareParticleDepth(const Entry& a, const Entry& b) { return a.depth > b.depth; }
    // The white texture's name (0 before any initialisation).
    static unsigned GetWhiteTexture() { return WhiteTexture::Current(); }

    const Lists& GetAlphaLists() const { return m_alpha; }
    const Lists& GetAdditiveLists() const { return m_additive; }
    unsigned GetPageCount() const { return m_noOfPages; }
    unsigned GetClearCount() const { return m_clears; }
    unsigned GetVFXRenderCount() const { return m_vfxRenders; }
    // Instanced draws made since start-up.
    unsigned GetDrawCount() const { return m_draws; }
    unsigned GetUpdateCount() const { return m_updates.load(); }

    // Texture units a draw binds, white included.
    static constexpr unsigned kTextureUnits = 8;

private:
    struct Source
    {
        ParticleEmitter::Generation generation;
        unsigned value;
    };

    void DrawList(const List& list, ShaderProgram& shader);
    void Flush();

    std::atomic<unsigned> m_updates{0};
    // This frame's emitters; Update writes it before any task is queued.
    std::vector<ParticleEmitter*> m_live;
    unsigned m_noOfPages = 1;
    unsigned m_pageDone = 0;

    Lists m_alpha;
    Lists m_additive;
    std::vector<Source> m_sources;
    std::vector<char> m_drawable;

    // Instance data of the batch being gathered.
    std::vector<float> m_colors, m_positions, m_infos;
    unsigned m_batch = 0;

    unsigned m_vao = 0;
    unsigned m_quadBuffer = 0, m_texCoordBuffer = 0;
    unsigned m_colorBuffer = 0, m_positionBuffer = 0, m_infoBuffer = 0;
    WhiteTexture m_white; // the one every effect samples without a texture of its own

    unsigned m_clears = 0;
    unsigned m_vfxRenders = 0;
    unsigned m_draws = 0;
};
}
