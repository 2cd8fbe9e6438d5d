/*
 * Reduces objects to their pool ids and finds them again through the shared factory pointer, which
 * must be set before any look-up.
 */
#include "Core/OEGORef.h"

#include "System/GameObjects/GameObject.h"
#include "System/GameObjects/GameObjectFactory.h"

namespace OrvaneEngine
{
OEGORef::OEGORef(GameObject* object) : m_id(object ? object->GetID() : kNone) {}

OEGORef& OEGORef::operator=(GameObject* object)
{
    m_id = object ? object->GetID() : kNone;
    return *this;
}

OEGORef& OEGORef::operator=(GameObject& object)
{
    m_id = object.GetID();
    return *this;
}

// Never returns null, so test the reference itself for kNone first.
GameObject* OEGORef::Get() const { return &GetRef(); }

GameObject& OEGORef::GetRef() const { return pGOFactory->GetGameObjectPool().at(m_id); }
}
