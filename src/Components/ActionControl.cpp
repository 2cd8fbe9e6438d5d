/*
 * Keeps the list of actions and squeezes the finished ones out of it in a single pass.
 */
#include "Components/ActionControl.h"

#include "System/Action/ActionSystem.h"

namespace OrvaneEngine
{
void ActionControl::AddAction(ActionBase* action)
{
    if (!action)
        return;
    action->SetSetterIndex(m_actionSystem ? m_actionSystem->GetSetterFunctionIndex(action->GetSetter()) : 0);
    m_actions.emplace_back(action);
}

void ActionControl::RemoveFinished(std::size_t index, float dt)
{
    std::size_t kept = index;
    // With A, B, C, D listed, A finished and C finishing now, B and D move to slots 0 and 1;
    // moving B into slot 0 deletes A.
    for (std::size_t i = index + 1; i < m_actions.size(); ++i)
        if (!m_actions[i]->Update(dt))
            m_actions[kept++] = std::move(m_actions[i]);
    m_actions.erase(m_actions.begin() + static_cast<std::ptrdiff_t>(kept), m_actions.end());
}
}
