/*
 * Steps parallel child actions; Update stands left of && so an earlier unfinished child cannot
 * short-circuit the later ones.
 */
#include "System/Action/ActionGroup.h"

namespace OrvaneEngine
{
bool ActionGroup::Update(float dt)
{
    bool finished = true;
    for (const std::unique_ptr<ActionBase>& child : m_children)
        finished = child->Update(dt) && finished;
    return finished;
}

void ActionGroup::AddAction(ActionBase* action)
{
    if (action)
        m_children.emplace_back(action);
}
}
