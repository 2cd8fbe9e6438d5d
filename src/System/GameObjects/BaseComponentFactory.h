#pragma once

namespace OrvaneEngine
{
class Component;
class GameObject;
class GameObjectFactory;

// What the game-object factory does with the components of a type without knowing it.
class BaseComponentFactory
{
public:
    virtual ~BaseComponentFactory() = default;

    // Stores the owner and gives the current pool one fresh page; the components dropped
    // with the old pages are not Destroy()ed.
    virtual void Init(GameObjectFactory* owner) = 0;
    // Destroy() on every live component of the current pool, then drops its pages.
    virtual void Clear() = 0;

    virtual void Initialize(unsigned index) = 0;
    // Both do nothing for a slot that is not alive.
    virtual void Destroy(unsigned index) = 0;
    virtual void ForceDestroy(unsigned index) = 0;
    virtual Component* Get(unsigned index) = 0;
    virtual Component* Create(GameObject* owner) = 0;
    virtual Component* ForceCreate(GameObject* owner) = 0;
};
}
