#pragma once

#include "Components/RecordComponent.h"

#include <atomic>

namespace OrvaneEngine
{
class Graphics;

// Its fields come with the rendering subsystem.
class Animation : public RecordComponent
{
public:
    // Stores the pointer, nothing else.
    void SetGraphics(Graphics* system) { m_graphics = system; }
    Graphics* GetGraphics() const { return m_graphics; }
    // Advances the clip; until skeletal animation comes, the calls are counted. Worker
    // threads, one animation each.
    void Update(float) { m_updates.fetch_add(1, std::memory_order_relaxed); }
    unsigned GetUpdateCount() const { return m_updates.load(std::memory_order_relaxed); }

private:
    Graphics* m_graphics = nullptr;
    std::atomic<unsigned> m_updates{0};
};
}
