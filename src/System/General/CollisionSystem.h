#pragma once

#include "Core/System.h"

#include <array>
#include <atomic>
#include <string>

namespace OrvaneEngine
{
class Input;

// Collision layers and the broad-phase refresh the frame end waits for. Colliders, pair
// tests and contact events come with the collision work.
class CollisionSystem : public System
{
public:
    static constexpr unsigned kMaxLayers = 32;

    CollisionSystem();

    void InitializeSystem() override {}
    void Update(float dt) override;
    void TerminateSystem() override {}
    void SerializeSystem(json& document) const override;
    void DeserializeSystem(json const& document) override;

    void SetInput(Input* input) { m_input = input; }

    // Refreshes every collider's broad-phase entry; raises the done flag as its last action.
    void ParallelUpdate();
    bool IfDone() const { return m_done.load(std::memory_order_acquire); }
    // Lowered before the refresh is queued, so a flag left from an earlier frame cannot end a wait.
    void SetDone(bool done) { m_done.store(done, std::memory_order_release); }

    unsigned GetNumberOfLayers() const { return m_layerCount; }
    void SetNumberOfLayers(unsigned count);
    // Bit j of mask i: layer i detects layer j.
    unsigned GetLayerMask(unsigned i) const { return m_masks.at(i); }
    void SetLayerMask(unsigned i, unsigned mask) { m_masks.at(i) = mask; }
    std::string const& GetLayerName(unsigned i) const { return m_names.at(i); }
    void SetLayerName(unsigned i, std::string const& name) { m_names.at(i) = name; }

private:
    void ResetLayers();

    Input* m_input = nullptr;
    unsigned m_layerCount = 1;
    std::array<unsigned, kMaxLayers> m_masks{};
    std::array<std::string, kMaxLayers> m_names;
    std::atomic<bool> m_done{true};
};
}
