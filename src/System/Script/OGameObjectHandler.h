#pragma once

#include "Core/OEGORef.h"
#include "System/GameObjects/GameObjectFactory.h"

#include <string>
#include <vector>

namespace OrvaneEngine
{
// A script's handle to a game object across frames. Object slots are reused, so the
// handle pairs the pointer with the object's creation serial and checks both before every
// operation: once the object is destroyed or its slot holds another one, the handle
// answers with neutral values and does nothing.
class OGameObjectHandler
{
public:
    static constexpr unsigned kNoSerial = 0xFFFFFFFF;

    OGameObjectHandler() = default;
    OGameObjectHandler(GameObject* object);
    OGameObjectHandler& operator=(GameObject* object);

    // The object is not null, alive, and still the one the handle was made from.
    bool IsValid() const;

    void SetEnabled(bool enabled);
    bool GetEnabled() const;
    bool GetIfAlive() const { return IsValid(); }
    // "Default" for an invalid handle.
    std::string GetTag();
    // A tag the factory does not have changes nothing.
    void SetTag(const std::string& tag);
    std::string GetName();
    void SetName(const std::string& name);
    // These two test only for a null object, throwing "Object in script is null!"; an
    // object without such a child or parent gives an empty handle.
    OGameObjectHandler GetChild(const std::string& name);
    OGameObjectHandler GetParent();
    std::vector<OEGORef> GetAllChildren();
    // Marks the object for the next frame's destroy pass; the handle stays valid until then.
    void Destroy();
    // 0xFFFFFFFF for an invalid handle.
    unsigned GetID() const;

    template <typename T>
    T* GetComponent() const
    {
        return IsValid() ? m_object->GetComponent<T>() : nullptr;
    }
    // Nothing when the object has a T already.
    template <typename T>
    void AddComponent()
    {
        if (IsValid())
            m_object->AddComponent<T>();
    }
    template <typename T>
    void RemoveComponent()
    {
        if (IsValid())
            m_object->RemoveComponent<T>();
    }

    GameObject* GetObject() const { return m_object; }
    unsigned GetSerial() const { return m_serial; }

private:
    GameObject* m_object = nullptr;
    unsigned m_serial = kNoSerial;
};

// The live object a reference designates; null for none, for an id outside the pool and for
// a dead slot.
GameObject* LiveObject(const OEGORef& ref);
}
