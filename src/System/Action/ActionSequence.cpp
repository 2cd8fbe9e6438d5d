/*
 * Steps child actions in order; one call updates one child, so a successor first runs on the next
 * call.
 */
#include "System/Action/ActionSequence.h"

namespace OrvaneEngine
{
bool ActionSequence::Update(float dt)
{
    if (m_children.empty())
        return true;
    if (m_children.front()->Update(dt))
        m_children.pop_front();
    return m_children.empty();
}

void ActionSequence::AddAction(ActionBase* action)
{
    if (action)
        m_children.emplace_back(action);
}
}
