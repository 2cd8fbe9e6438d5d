#include "System/Event/CollisionEvents.h"

#include "System/Script/OGameObjectHandler.h"

namespace OrvaneEngine
{
namespace
{
// The three collision events keep the other object at the same place; one accessor.
OGameObjectHandler HandleOf(const OEGORef& other)
{
    GameObjectFactory* factory = OEGORef::pGOFactory;
    if (!other || !factory || !factory->GetGameObjectPool().contains(other.GetID()))
        return {};
    GameObject* object = other.Get();
    return object->GetIfAlive() ? OGameObjectHandler(object) : OGameObjectHandler();
}
}

OGameObjectHandler CollisionEnterEvent::GetOtherObject() const { return HandleOf(m_otherObject); }
OGameObjectHandler CollisionEvent::GetOtherObject() const { return HandleOf(m_otherObject); }
OGameObjectHandler CollisionExitEvent::GetOtherObject() const { return HandleOf(m_otherObject); }
}
