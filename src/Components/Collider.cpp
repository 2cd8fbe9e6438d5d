/*
 * Stores, saves and loads the settings that colliders share and finds the owner's transform for
 * them. A derived collider checks HoldsNoSettings before ReadSettings, because a bare placeholder
 * entry lacks the keys that would be read. OwnerTransform looks the component up on each call and
 * keeps no pointer.
 */
#include "Components/Collider.h"

#include "Components/PlaceholderEntry.h"
#include "Components/Transform.h"
#include "Core/JsonRead.h"
#include "System/GameObjects/GameObjectFactory.h"

namespace OrvaneEngine
{
void Collider::ResetSettings()
{
    m_static = false;
    m_trigger = false;
    m_layer = 0;
}

void Collider::ReadSettings(const json& record)
{
    m_layer = ReadValue<unsigned>(record, "layer");
    m_trigger = ReadValue<bool>(record, "trigger");
    m_static = ReadValue<bool>(record, "static");
}

void Collider::WriteSettings(json& record) const
{
    record["layer"] = m_layer;
    record["trigger"] = m_trigger;
    record["static"] = m_static;
}

bool Collider::HoldsNoSettings(const json& record)
{
    return IsPlaceholderEntry(record);
}

const Transform* Collider::OwnerTransform() const
{
    const GameObject* owner = GetOwner();
    return owner ? owner->GetComponent<Transform>() : nullptr;
}
}
