#pragma once

#include "Components/Component.h"

namespace OrvaneEngine
{
class ActionSystem;

// Its list of actions comes with the action system; it saves nothing of its own.
class ActionControl : public Component
{
public:
    void Initialize() override {}
    void Destroy() override {}
    json Serialize() const override { return json(); }
    void Deserialize(const json&) override {}

    // Stores the pointer, nothing else.
    void SetActionSystem(ActionSystem* system) { m_actionSystem = system; }
    ActionSystem* GetActionSystem() const { return m_actionSystem; }

private:
    ActionSystem* m_actionSystem = nullptr;
};
}
