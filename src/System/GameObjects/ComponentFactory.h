#pragma once

#include "System/Event/EventDispatcher.h"
#include "System/Event/ObjectEvents.h"
#include "System/GameObjects/BaseComponentFactory.h"
#include "System/GameObjects/Factory.h"
#include "System/GameObjects/GameObject.h"

namespace OrvaneEngine
{
// The system event manager of a game-object factory (null when it was given none).
EventManager* SystemEventManagerOf(const GameObjectFactory* factory);

// The factory of one component type: the current pool of the live components and the
// second pool an asynchronous level load fills.
template <typename T>
class ComponentFactory : public BaseComponentFactory
{
public:
    ComponentFactory() = default;
    ComponentFactory(const ComponentFactory&) = delete;
    ComponentFactory& operator=(const ComponentFactory&) = delete;

    void Init(GameObjectFactory* owner) override
    {
        m_owner = owner;
        m_pool.initialize();
    }

    void Clear() override
    {
        for (auto it = m_pool.begin(); it != m_pool.end(); ++it)
            if (it->GetIfAlive())
                it->Destroy();
        m_pool.clear();
    }

    // Runs the component's Initialize and points it here; flags, ids and owner stay.
    void Initialize(unsigned index) override
    {
        T& component = m_pool.at(index);
        component.Initialize();
        component.SetFactory(this);
    }

    // ComponentDestroyedEvent<T>, the component's Destroy, flags off, index given back.
    // A slot that is not alive is left alone, so destroying twice frees an index once.
    void Destroy(unsigned index) override
    {
        T& component = m_pool.at(index);
        if (!component.GetIfAlive())
            return;
        EventDispatcher(SystemEventManagerOf(m_owner)).DispatchEvent<ComponentDestroyedEvent<T>>(&component);
        component.Destroy();
        TakeOutOfUse(component, index);
    }

    void ForceDestroy(unsigned index) override
    {
        T& component = m_pool.at(index);
        if (!component.GetIfAlive())
            return;
        component.ForceDestroy();
        TakeOutOfUse(component, index);
    }

    // Throws std::out_of_range "invalid vector<T> subscript" past the pages.
    T* Get(unsigned index) override { return &m_pool.at(index); }

    // A slot for owner, initialised and in use, announced with ComponentCreatedEvent<T>
    // and a TransformEditEvent for the owner on the system manager.
    T* Create(GameObject* owner) override
    {
        EventDispatcher events(SystemEventManagerOf(m_owner));
        T* component = ForceCreate(owner);
        events.DispatchEvent<ComponentCreatedEvent<T>>(OERef<T>(component->GetComponentID()), owner->GetID());
        events.DispatchEvent<TransformEditEvent>(owner);
        return component;
    }

    T* ForceCreate(GameObject* owner) override
    {
        const unsigned index = m_pool.create();
        T& component = m_pool[index];
        component.SetAttached(owner);
        // Sees the slot's previous flags, ids and factory; only the owner is new.
        component.Initialize();
        component.SetIfEnabled(true);
        component.SetIfAlive(true);
        component.SetComponentID(index);
        component.SetFactory(this);
        return &component;
    }

    // Level persistence; defined in "System/GameObjects/ComponentPoolPersistence.h".
    void Serialize(json& record) override;
    void Deserialize(const json& record, const std::string& source) override;
    void DeserializeAsync(const json& record, GFactory& objects, const std::string& source) override;
    void PostDeserialize() override;
    void Swap() override { m_pool.swap(m_secondPool); }
    void InitSecondPool() override { m_secondPool.initialize(); }
    void AttachFromArchetype(Component& component, bool withEvents) override;
    const std::string& GetTypeKey() const override
    {
        static const std::string key = ComponentTypeKey(TypeInfo(typeid(T)));
        return key;
    }

    Factory<T>& GetPool() { return m_pool; }
    Factory<T>& GetSecondPool() { return m_secondPool; }
    GameObjectFactory* GetOwner() const { return m_owner; }

private:
    // The entries of a record into pool; owners from objects (asynchronous) or from the
    // current object pool (null).
    void Load(Factory<T>& pool, const json& record, GFactory* objects, const std::string& source);
    // The one line for an entry whose component could not read its own settings.
    void ReportUnreadEntry(const std::string& source, unsigned entry, unsigned owner, const char* fault) const;

    void TakeOutOfUse(T& component, unsigned index)
    {
        component.SetIfEnabled(false);
        component.SetIfAlive(false);
        m_pool.release(index);
    }

    GameObjectFactory* m_owner = nullptr;
    Factory<T> m_pool;
    Factory<T> m_secondPool;
};
}
