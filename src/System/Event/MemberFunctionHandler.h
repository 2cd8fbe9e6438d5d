#pragma once

#include "System/Event/HandlerFunction.h"

namespace OrvaneEngine
{
// Calls one member function of an object it does not own.
template <typename Owner, typename E>
class MemberFunctionHandler final : public HandlerFunction
{
public:
    using Member = void (Owner::*)(E*);

    MemberFunctionHandler(Owner* object, Member member) : m_object(object), m_member(member) {}

    // The manager hands a handler only events of exactly E, so the cast is sound.
    void Call(Event* event) override { (m_object->*m_member)(static_cast<E*>(event)); }
    HandlerFunction* Clone() const override { return new MemberFunctionHandler(*this); }

private:
    Owner* m_object;
    Member m_member;
};
}
