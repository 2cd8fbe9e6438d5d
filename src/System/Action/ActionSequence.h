#pragma once

#include "System/Action/ActionBase.h"

#include <deque>
#include <memory>

namespace OrvaneEngine
{
// Actions one after another: only the first child is updated, and it goes once it has
// finished; the sequence finishes when none is left.
class ActionSequence : public ActionBase
{
public:
    ActionSequence() : ActionBase(SEQUENCE) {}

    bool Update(float dt) override;
    // The sequence owns the action from then on.
    void AddAction(ActionBase* action);
    void DestroyAction(ActionBase* action) { DestroyChildAction(m_children, action); }
    const std::deque<std::unique_ptr<ActionBase>>& GetChildren() const { return m_children; }

private:
    std::deque<std::unique_ptr<ActionBase>> m_children;
};
}
