#pragma once

#include "Core/System.h"

#include <atomic>

namespace OrvaneEngine
{
// Updates the trail renderers; they come with the effects work. Ends with one GameSyncEvent.
class TrailSystem : public System
{
public:
    void InitializeSystem() override {}
    void Update(float dt) override;
    void TerminateSystem() override {}

    unsigned GetUpdateCount() const { return m_updates.load(); }

private:
    std::atomic<unsigned> m_updates{0};
};
}
