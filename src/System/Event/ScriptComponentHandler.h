#pragma once

#include "Components/ScriptComponent.h"
#include "System/Event/MemberFunctionHandler.h"
#include "System/GameObjects/GameObjectFactory.h"

namespace OrvaneEngine
{
// A script component's handler keeps the component's pool index, not its address, and
// finds the component in the current ScriptComponent pool at every call, in whatever state
// its slot is then. "Components/ScriptComponent.h" declares it, so that no registration
// can fall back on the general handler.
template <typename E>
class MemberFunctionHandler<ScriptComponent, E> final : public HandlerFunction
{
public:
    using Member = void (ScriptComponent::*)(E*);
    static constexpr unsigned kNone = 0xFFFFFFFF;

    MemberFunctionHandler(ScriptComponent* component, Member member)
        : m_id(component ? component->GetID() : kNone), m_member(member)
    {
    }

    // Throws std::out_of_range without a ScriptComponent pool or past its pages.
    void Call(Event* event) override
    {
        if (m_id == kNone)
            return;
        ScriptComponent& component = OERef<ScriptComponent>::GetFactory().at(m_id);
        (component.*m_member)(static_cast<E*>(event));
    }
    HandlerFunction* Clone() const override { return new MemberFunctionHandler(*this); }

    unsigned GetComponentID() const { return m_id; }

private:
    unsigned m_id;
    Member m_member;
};
}
