#pragma once

// Level persistence of ComponentFactory<T>. Included by "System/GameObjects/GameObjectFactory.h",
// since the loaders reach the owning factory.

#include "Core/OutOfRange.h"
#include "System/GameObjects/ComponentFactory.h"
#include "System/GameObjects/LevelValidator.h"

#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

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
void ComponentFactory<T>::Deserialize(const json& record, const std::string& source)
{
    m_pool.deserialize(record);
    Load(m_pool, record, nullptr, source);
}

template <typename T>
void ComponentFactory<T>::DeserializeAsync(const json& record, GFactory& objects, const std::string& source)
{
    m_secondPool.deserialize(record);
    Load(m_secondPool, record, &objects, source);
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
void ComponentFactory<T>::Load(Factory<T>& pool, const json& record, GFactory* objects, const std::string& source)
{
    const unsigned count = record.at("NoOfElements").template get<unsigned>();
    const std::vector<const json*> entries = LevelValidator::NumberedEntries(record, "Data_", count);
    for (unsigned i = 1; i <= count; ++i)
    {
        // A missing entry (which the checks refuse) throws the document's error.
        const json& entry = entries[i - 1] ? *entries[i - 1] : record.at("Data_" + std::to_string(i));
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
        owner->EnterComponent(&component);

        // The attach step, once, before the component reads its entry. The camera's needs
        // the rendering context, which only the main thread has.
        GameObjectFactory& services = *owner->GetGameObjectFactory();
        if constexpr (std::is_same_v<T, Camera>)
        {
            if (objects)
                services.PostToMainThread([&services, &component] { AttachStep(services, component); });
            else
                AttachStep(services, component);
        }
        else
            AttachStep(services, component);

        // A component whose own settings cannot be read keeps those of a freshly added one
        // (its reader leaves them so) and the level loads on; counted and live entries agree.
        try
        {
            if (objects)
                component.DeserializeAsync(entry, objects);
            else
                component.Deserialize(entry);
        }
        catch (const std::exception& e)
        {
            ReportUnreadEntry(source, i, component.GetAttachedGOID(), e.what());
        }
        component.SetFactory(this);
        component.SetIfAlive(true);
    }
}

template <typename T>
void ComponentFactory<T>::ReportUnreadEntry(const std::string& source, unsigned entry, unsigned owner,
                                            const char* fault) const
{
    std::cout << "Here got problem: " << (source.empty() ? "" : source + ": ") << "Factory." << GetTypeKey()
              << ".Data_" << entry << " of object " << owner << ": " << fault << std::endl;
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
