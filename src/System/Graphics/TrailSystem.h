#pragma once

#include "Core/System.h"

#include <atomic>

namespace OrvaneEngine
{
// Advances every trail once a frame, on a worker of the physics sync point, and ends with
// one GameSyncEvent, also when a trail's update fails.
class TrailSystem : public System
{
public:
    ~TrailSystem() override = default;
    void InitializeSystem() override {}
    void Update(float dt) override;
    void TerminateSystem() override {}

    unsigned GetUpdateCount() const { return m_updates.load(); }

private:
    std::atomic<unsigned> m_updates{0};
};
}
