#pragma once

#include "Core/System.h"
#include "System/Event/FrameEvents.h"

#include <atomic>

namespace OrvaneEngine
{
class ParticleEmitter;
class ShaderProgram;

// Updates the particle emitters, one task each; every task reports with a page-done event
// and the last report of the frame counts the game sync point. Emitters come with the
// effects work, so a frame has one report, posted by the update itself.
class ParticleSystem : public System
{
public:
    void InitializeSystem() override;
    void Update(float dt) override;
    void TerminateSystem() override {}

    void HandlePageTaskDoneEvent(PageTaskDoneEvent<ParticleEmitter>*);
    // Empties the per-camera particle lists and kills every live particle; the renderer
    // calls it when a level has loaded. Emitters come with the effects, so for now the
    // calls are counted.
    void ClearParticles() { ++m_clears; }
    unsigned GetClearCount() const { return m_clears; }
    // Draws one camera's particle lists; counted until the emitters come.
    void RenderParticleVFX(unsigned, ShaderProgram&) { ++m_vfxRenders; }
    unsigned GetVFXRenderCount() const { return m_vfxRenders; }

    unsigned GetUpdateCount() const { return m_updates.load(); }

private:
    std::atomic<unsigned> m_updates{0};
    // Main thread: reports expected and received this frame.
    unsigned m_expected = 0;
    unsigned m_reported = 0;
    unsigned m_clears = 0;
    unsigned m_vfxRenders = 0;
};
}
