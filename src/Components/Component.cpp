/*
 * Ties a component to its owner, setting pointer and id together, and counts it enabled only while
 * the owner is too.
 */
#include "Components/Component.h"

#include "System/GameObjects/GameObject.h"

namespace OrvaneEngine
{
bool Component::GetIfEnabled() const { return m_alive && m_enabled && m_owner && m_owner->GetIfEnabled(); }

void Component::SetAttached(GameObject* owner)
{
    m_owner = owner;
    m_ownerId = owner ? owner->GetID() : kNone;
}
}
