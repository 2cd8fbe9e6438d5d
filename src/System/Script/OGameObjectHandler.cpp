/*
 * Carries out script calls on a game object after comparing the serial stored at construction with
 * the object's present one. Apart from the child and parent lookups, which throw on a null
 * pointer, operations go through IsValid and fall back to a neutral result. LiveObject does a
 * similar job for an id, asking the factory's pool before it follows the reference.
 */
#include "System/Script/OGameObjectHandler.h"

#include <stdexcept>

namespace OrvaneEngine
{
OGameObjectHandler::OGameObjectHandler(GameObject* object)
    : m_object(object), m_serial(object ? object->GetUniqueGameObjectID() : kNoSerial)
{
}

OGameObjectHandler& OGameObjectHandler::operator=(GameObject* object)
{
    return *this = OGameObjectHandler(object);
}

bool OGameObjectHandler::IsValid() const
{
    // The null test must come first, as the other two dereference the pointer. A handle made at
    // serial 7 fails once its slot holds serial 12, even though that object is alive.
    return m_object && m_object->GetIfAlive() && m_object->GetUniqueGameObjectID() == m_serial;
}

void OGameObjectHandler::SetEnabled(bool enabled)
{
    if (IsValid())
        m_object->SetIfEnabled(enabled);
}

bool OGameObjectHandler::GetEnabled() const
{
    return IsValid() && m_object->GetIfEnabled();
}

std::string OGameObjectHandler::GetTag()
{
    return IsValid() ? m_object->GetTag() : "Default";
}

void OGameObjectHandler::SetTag(const std::string& tag)
{
    if (IsValid())
        m_object->SetTag(tag);
}

std::string OGameObjectHandler::GetName()
{
    return IsValid() ? m_object->GetName() : std::string();
}

void OGameObjectHandler::SetName(const std::string& name)
{
    if (IsValid())
        m_object->SetName(name);
}

OGameObjectHandler OGameObjectHandler::GetChild(const std::string& name)
{
    if (!m_object)
        throw std::runtime_error("Object in script is null!");
    return OGameObjectHandler(m_object->GetChild(name));
}

OGameObjectHandler OGameObjectHandler::GetParent()
{
    if (!m_object)
        throw std::runtime_error("Object in script is null!");
    return OGameObjectHandler(m_object->GetParent());
}

std::vector<OEGORef> OGameObjectHandler::GetAllChildren()
{
    return IsValid() ? m_object->GetAllChildren() : std::vector<OEGORef>();
}

void OGameObjectHandler::Destroy()
{
    if (IsValid())
        m_object->Destroy();
}

unsigned OGameObjectHandler::GetID() const
{
    return IsValid() ? m_object->GetID() : GameObject::kNoId;
}

GameObject* LiveObject(const OEGORef& ref)
{
    GameObjectFactory* factory = OEGORef::pGOFactory;
    // The pool is asked about the id before Get is called, so the pointer used below belongs to a
    // known slot.
    if (!ref || !factory || !factory->GetGameObjectPool().contains(ref.GetID()))
        return nullptr;
    GameObject* object = ref.Get();
    return object->GetIfAlive() ? object : nullptr;
}
}
