#pragma once

// Level persistence of ComponentFactory<T>. Included by "System/GameObjects/GameObjectFactory.h",
// since the loaders reach the owning factory.

#include "Core/OutOfRange.h"
#include "System/GameObjects/ComponentFactory.h"

#include <iostream>
#include <string>
#include <type_traits>

namespace OrvaneEngine
{
template <typename T>
void ComponentFactory<T>::Serialize(json& record)
{
    if (!record.is_object())
        record = json::object();
    m_pool.serialize(record);
    unsigned n = 0;
    for (auto& page : m_pool.data())
        for (T& component : page)
        {
            if (!component.GetIfAlive())
                continue;
            json& entry = record["Data_" + std::to_string(++n)];
            entry = component.Serialize();
            if (!entry.is_object())
                entry = json::object();
            entry["AttachedID"] = component.GetAttachedGOID();
            entry["ID"] = component.GetComponentID();
            entry["Enabled"] = component.GetIfEnabled();
        }
}

template <typename T>
void ComponentFactory<T>::Deserialize(const json& record)
{
    m_pool.deserialize(record);
    Load(m_pool, record, nullptr);
}

template <typename T>
void ComponentFactory<T>::DeserializeAsync(const json& record, GFactory& objects)
{
    m_secondPool.deserialize(record);
    Load(m_secondPool, record, &objects);
}

template <typename T>
void ComponentFactory<T>::PostDeserialize()
{
    for (auto& page : m_pool.data())
        for (T& component : page)
            if (component.GetIfAlive())
                component.PostDeserialize();
}

template <typename T>
void ComponentFactory<T>::Load(Factory<T>& pool, const json& record, GFactory* objects)
{
    const unsigned count = record.at("NoOfElements").template get<unsigned>();
    for (unsigned i = 1; i <= count; ++i)
    {
        const json& entry = record.at("Data_" + std::to_string(i));
        const unsigned id = entry.at("ID").template get<unsigned>();
        T& component = pool.at(id);
        component.SetComponentID(id);
        component.SetAttached(entry.at("AttachedID").template get<unsigned>());
        auto enabled = entry.find("Enabled");
        component.SetIfEnabled(enabled == entry.end() || !enabled->is_boolean() || enabled->template get<bool>());

        GameObject* owner = objects ? &objects->at(component.GetAttachedGOID())
                                    : m_owner->GetGameObject(component.GetAttachedGOID());
        if (!owner)
            ThrowBadSubscript();
        // An owner the level does not restore sits in a rebuilt, unstamped slot: give it
        // its index, or the component's owner id would be lost at the next save.
        if (!owner->GetIfAlive())
            owner->SetID(component.GetAttachedGOID());
        component.SetAttached(owner);
        const bool entered = !owner->template GetComponent<T>();
        owner->AddComponent(&component);
        GameObjectFactory& services = *owner->GetGameObjectFactory();
        if constexpr (std::is_same_v<T, Camera>)
        {
            // Frame buffers need the rendering context, which only the main thread has.
            if (objects)
                services.PostToMainThread([&services, &component] { AttachStep(services, component); });
            else
                AttachStep(services, component);
        }
        else if constexpr (!kWiredByAddComponent<T>)
            AttachStep(services, component);

        if (objects)
        {
            try
            {
                component.DeserializeAsync(entry, objects);
            }
            catch (const std::exception& e)
            {
                std::cout << "Here got problem" << e.what() << std::endl;
            }
        }
        else
        {
            try
            {
                component.Deserialize(entry);
            }
            catch (...)
            {
                // Nothing half-made stays in the owner: a later destroy pass would call
                // through a component that has no factory.
                if (entered)
                    owner->DetachComponent(TypeInfo(typeid(T)), &component);
                throw;
            }
        }
        component.SetFactory(this);
        component.SetIfAlive(true);
    }
}

template <typename T>
void ComponentFactory<T>::AttachFromArchetype([[maybe_unused]] Component& base, [[maybe_unused]] bool withEvents)
{
    // The camera's own reading of its document makes its frame buffers.
    if constexpr (!std::is_same_v<T, Camera>)
    {
        T& component = static_cast<T&>(base);
        GameObjectFactory& services = *component.GetOwner()->GetGameObjectFactory();
        if constexpr (std::is_same_v<T, ScriptComponent>)
        {
            if (!withEvents)
                return component.SetScriptManager(services.GetScriptManager());
        }
        AttachStep(services, component);
    }
}
}
