#pragma once

namespace OrvaneEngine
{
class GameObject;
class GameObjectFactory;

// A game object named by its pool index, resolved through the factory on every use:
// it stays a valid value after the object dies or the pool grows, and owns nothing.
class OEGORef
{
public:
    static constexpr unsigned kNone = 0xFFFFFFFF;

    OEGORef() = default;
    OEGORef(unsigned id) : m_id(id) {}
    OEGORef(GameObject* object);

    OEGORef& operator=(unsigned id) { m_id = id; return *this; }
    OEGORef& operator=(GameObject* object);
    OEGORef& operator=(GameObject& object);

    // The pool is not consulted.
    explicit operator bool() const { return m_id != kNone; }

    // All four resolve the id; none looks at the alive flag.
    GameObject* operator->() const { return Get(); }
    GameObject& operator*() const { return GetRef(); }
    GameObject* Get() const;
    GameObject& GetRef() const;

    void Release() { m_id = kNone; }
    unsigned GetID() const { return m_id; }
    void SetID(unsigned id) { m_id = id; }

    static void SetGameObjectFactory(GameObjectFactory* factory) { pGOFactory = factory; }

    static inline GameObjectFactory* pGOFactory = nullptr;

private:
    unsigned m_id = kNone;
};
}
