#include "System/Event/CollisionEvents.h"

#include "System/Script/OGameObjectHandler.h"

namespace OrvaneEngine
{
// The other object with its current creation serial while it lives; else an empty handle.
OGameObjectHandler CollisionEnterEvent::GetOtherObject() const { return LiveObject(m_otherObject); }
OGameObjectHandler CollisionEvent::GetOtherObject() const { return LiveObject(m_otherObject); }
OGameObjectHandler CollisionExitEvent::GetOtherObject() const { return LiveObject(m_otherObject); }
}
