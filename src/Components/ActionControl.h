#pragma once

#include "Components/Component.h"
#include "System/Action/ActionBase.h"

#include <memory>
#include <vector>

namespace OrvaneEngine
{
class ActionSystem;

// The actions of a game object: each is updated once per frame until it reports that it
// has finished, and is then deleted. It owns its actions and saves nothing of its own.
class ActionControl : public Component
{
public:
    ActionControl() = default;
    ActionControl(const ActionControl&) = delete;
    ActionControl& operator=(const ActionControl&) = delete;

    void Initialize() override {}
    // Deletes every listed action.
    void Destroy() override { m_actions.clear(); }
    json Serialize() const override { return json(); }
    void Deserialize(const json&) override {}

    // Stores the pointer, nothing else.
    void SetActionSystem(ActionSystem* system) { m_actionSystem = system; }
    ActionSystem* GetActionSystem() const { return m_actionSystem; }

    // The component owns the action from then on; its setter index is the library's for
    // its setter.
    void AddAction(ActionBase* action);
    // Deletes the action when it is listed; otherwise nothing.
    void RemoveAction(ActionBase* action) { DestroyChildAction(m_actions, action); }
    // Updates every action in order; those that finish are deleted at once.
    void Update(float dt);
    const std::vector<std::unique_ptr<ActionBase>>& GetActions() const { return m_actions; }

private:
    std::vector<std::unique_ptr<ActionBase>> m_actions;
    ActionSystem* m_actionSystem = nullptr;
};
}
