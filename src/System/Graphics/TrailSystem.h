#pragma once

#include "Core/System.h"
#include "System/Graphics/WhiteTexture.h"

#include <atomic>

namespace OrvaneEngine
{
// Advances every trail once a frame, on a worker of the physics sync point, and ends with
// one GameSyncEvent, also when a trail's update fails. Keeps the white texture the
// effects draw with when they have no texture of their own.
class TrailSystem : public System
{
public:
    ~TrailSystem() override = default;
    // Makes the white texture; the renderer's context is current by now.
    void InitializeSystem() override;
    void Update(float dt) override;
    void TerminateSystem() override;

    unsigned GetUpdateCount() const { return m_updates.load(); }

private:
    std::atomic<unsigned> m_updates{0};
    WhiteTexture m_white;
};
}
