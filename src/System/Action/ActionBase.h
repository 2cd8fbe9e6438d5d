#pragma once

#include "Core/TypeInfo.h"

#include <algorithm>
#include <memory>

namespace OrvaneEngine
{
// A timed behaviour of a game object, updated once per frame until it reports that it
// has finished. What it drives is named by the type of its tween, the type of the
// component it drives and its setter (an identifier of the action system's library).
class ActionBase
{
public:
    // The class codes.
    enum ActionType : int
    {
        DELAY = 24,
        SEQUENCE = 25,
        GROUP = 26
    };

    explicit ActionBase(int actionType) : m_actionType(actionType) {}
    ActionBase(const ActionBase&) = delete;
    ActionBase& operator=(const ActionBase&) = delete;

    // True once the action has finished.
    virtual bool Update(float dt) = 0;
    virtual ~ActionBase() = default;

    int GetActionType() const { return m_actionType; }
    TypeInfo GetTweenType() const { return m_tweenType; }
    void SetTweenType(TypeInfo type) { m_tweenType = type; }
    TypeInfo GetOwnerType() const { return m_ownerType; }
    void SetOwnerType(TypeInfo type) { m_ownerType = type; }
    unsigned GetSetterIndex() const { return m_setterIndex; }
    void SetSetterIndex(unsigned index) { m_setterIndex = index; }
    void* GetSetter() const { return m_setter; }
    void SetSetter(void* setter) { m_setter = setter; }

private:
    // The two 32-bit members last, so that a derived action's own fields follow without a
    // gap and a small action keeps to one cache line.
    TypeInfo m_tweenType = typeid(ActionBase);
    TypeInfo m_ownerType = typeid(ActionBase);
    void* m_setter = nullptr;
    int m_actionType;
    unsigned m_setterIndex = 0;
};

// Removes the action from children, which own it, and deletes it; an action that is not
// one of them is left alone.
template <typename Children>
void DestroyChildAction(Children& children, ActionBase* action)
{
    const auto found = std::find_if(children.begin(), children.end(),
                                    [action](const std::unique_ptr<ActionBase>& child) { return child.get() == action; });
    if (found != children.end())
        children.erase(found);
}
}
