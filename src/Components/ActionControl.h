#pragma once

#include "Components/Component.h"
#include "Core/Prefetch.h"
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
    // Updates every action in order; those that finish are deleted at once. An action's
    // update must not add or remove actions of its own component.
    void Update(float dt)
    {
        const std::size_t count = m_actions.size();
        for (std::size_t i = 0; i < count; ++i)
            if (m_actions[i]->Update(dt))
                return RemoveFinished(i, dt);
    }
    // Fetches the list of actions ahead of an update.
    void PrefetchActions() const
    {
        if (!m_actions.empty())
            Prefetch(m_actions.data());
    }
    const std::vector<std::unique_ptr<ActionBase>>& GetActions() const { return m_actions; }

private:
    // Deletes the finished action at index and goes on updating the ones after it.
    void RemoveFinished(std::size_t index, float dt);

    std::vector<std::unique_ptr<ActionBase>> m_actions;
    ActionSystem* m_actionSystem = nullptr;
};
}
