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

void ActionControl::Update(float dt)
{
    for (std::size_t i = 0; i < m_actions.size();)
    {
        if (m_actions[i]->Update(dt))
            m_actions.erase(m_actions.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}
}
