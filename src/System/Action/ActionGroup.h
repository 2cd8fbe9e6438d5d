#pragma once

#include "System/Action/ActionBase.h"

#include <memory>
#include <vector>

namespace OrvaneEngine
{
// Actions side by side: every child is updated every frame, finished or not, and the group
// finishes in the frame in which all of them report finished.
class ActionGroup : public ActionBase
{
public:
    ActionGroup() : ActionBase(GROUP) {}

    bool Update(float dt) override;
    // The group owns the action from then on.
    void AddAction(ActionBase* action);
    void DestroyAction(ActionBase* action) { DestroyChildAction(m_children, action); }
    const std::vector<std::unique_ptr<ActionBase>>& GetChildren() const { return m_children; }

private:
    std::vector<std::unique_ptr<ActionBase>> m_children;
};
}
