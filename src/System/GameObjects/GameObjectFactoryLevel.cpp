/*
 * Writes the game objects and component pools to a level section and loads them back, either at
 * once or in two stages. Deserialize rebuilds the current pools directly. DeserializeAsync fills a
 * second set while the current one stays in place, and SwapBuffer then makes that set current and
 * runs the actions queued through PostToMainThread. Both loads check the section before they touch
 * a pool, and m_mainThreadLock guards the action queue.
 */
#include "System/GameObjects/GameObjectFactory.h"

#include "System/GameObjects/LevelValidator.h"
#include "System/GameObjects/PoolWalk.h"

#include <iostream>
#include <nlohmann/json.hpp>

namespace OrvaneEngine
{
namespace
{
using LevelValidator::IsEmptyRecord;

const char* const kTransformKey = "Transform";
}

// The keys come from the registered factories, so a newly registered component type is covered
// without a change here.
void GameObjectFactory::CheckSection(const json& section) const
{
    std::vector<std::string> keys;
    for (const auto& [type, factory] : m_typeMap)
        keys.push_back(factory->GetTypeKey());
    LevelValidator::CheckSection(section, keys, kTransformKey);
}

void GameObjectFactory::Serialize(json& section)
{
    m_gameObjects.serialize(section);
    unsigned n = 0;
    WalkPagesOfNow(m_gameObjects, [&](GameObject& object) {
        // The number rises only for objects that are written: if slots 0, 2 and 5 qualify, they
        // become Obj_1, Obj_2 and Obj_3. The slot itself is kept in the entry's "ID".
        if (object.GetIfAlive() && object.GetIfSerializable())
            object.Serialize(section["GameObjects"]["Obj_" + std::to_string(++n)]);
    });
    json& records = section["Factory"];
    for (auto& [type, factory] : m_typeMap)
        factory->Serialize(records[factory->GetTypeKey()]);
}

// Both callers run the pool's own deserialize first. Each entry then goes to the slot its "ID"
// names, whatever its number: Obj_1 with ID 7 fills slot 7.
void GameObjectFactory::ReadObjects(GFactory& pool, const json& section)
{
    const unsigned count = section.at("NoOfElements").get<unsigned>();
    // A number without an entry (or a section without "GameObjects") is passed over.
    auto objects = section.find("GameObjects");
    if (objects == section.end())
        return;
    for (const json* entry : LevelValidator::NumberedEntries(*objects, "Obj_", count))
    {
        if (!entry)
            continue;
        GameObject& object = pool.at(entry->at("ID").get<unsigned>());
        object.Deserialize(*entry);
        // The entry holds none of these three values, and GameObject::Deserialize leaves them
        // alone. The unique ID is taken anew at each load.
        object.SetIfAlive(true);
        object.SetIfSerializable(true);
        object.SetUniqueGameObjectID(TakeUniqueId());
    }
}

void GameObjectFactory::Deserialize(const json& section, const std::string& source)
{
    // A section that fails the check throws here, while the current level is still whole.
    CheckSection(section);
    for (auto& [type, factory] : m_typeMap)
        factory->Init(this);
    m_gameObjects.initialize();
    for (auto& [type, factory] : m_typeMap)
        factory->Clear();
    m_gameObjects.deserialize(section);
    ReadObjects(m_gameObjects, section);

    auto records = section.find("Factory");
    for (auto& [type, factory] : m_typeMap)
    {
        // Without a "Factory" section, record is only a filler of the right type; the test below
        // looks at records first and so never uses it.
        auto record = records == section.end() ? records : records->find(factory->GetTypeKey());
        const bool present = records != section.end() && record != records->end() && !IsEmptyRecord(*record);
        if (!present)
        {
            // A cleared pool is used again only once it has a page.
            factory->Init(this);
            continue;
        }
        try
        {
            factory->Deserialize(*record, source);
        }
        catch (...)
        {
            // A component's own settings that fail end that type's reading; old levels load.
        }
    }
}

// Leftover actions from an earlier load are dropped first. A component type that fails is reported
// and the next one is read, but a failure in the check or in the objects ends the load and is
// thrown on.
void GameObjectFactory::DeserializeAsync(const json& section, const std::string& source)
{
    {
        std::lock_guard lock(m_mainThreadLock);
        m_mainThreadActions.clear();
    }
    try
    {
        CheckSection(section);
        m_secondGameObjects.deserialize(section);
        ReadObjects(m_secondGameObjects, section);

        const std::string origin = source.empty() ? "" : source + ": ";
        auto records = section.find("Factory");
        for (auto& [type, factory] : m_typeMap)
        {
            auto record = records == section.end() ? records : records->find(factory->GetTypeKey());
            const bool missing = records == section.end() || record == records->end();
            if (missing || IsEmptyRecord(*record))
            {
                if (missing)
                    std::cout << "Old Level file: " << origin << "Factory." << factory->GetTypeKey() << " is missing"
                              << std::endl;
                // The swap makes this pool current: it needs its page.
                factory->InitSecondPool();
                continue;
            }
            try
            {
                // The second object pool is passed along because the owners of these components
                // are there, not in the current pool.
                factory->DeserializeAsync(*record, m_secondGameObjects, source);
            }
            catch (const std::exception& e)
            {
                std::cout << "Old Level file: " << origin << "Factory." << factory->GetTypeKey() << ": " << e.what()
                          << std::endl;
            }
        }
    }
    catch (...)
    {
        // The actions point into pools that the next load rebuilds.
        std::lock_guard lock(m_mainThreadLock);
        m_mainThreadActions.clear();
        throw;
    }
}

// Current components are cleared while their owners are still in the pool. After the exchange
// m_secondGameObjects holds the old objects, so clearing it drops those and not the loaded ones.
void GameObjectFactory::SwapBuffer()
{
    for (auto& [type, factory] : m_typeMap)
        factory->Clear();
    m_gameObjects.swap(m_secondGameObjects);
    m_secondGameObjects.clear();
    for (auto& [type, factory] : m_typeMap)
        factory->Swap();

    // The queue is moved out under the lock and run without it, so an action may call
    // PostToMainThread itself. What it adds stays queued and is not run by this loop.
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard lock(m_mainThreadLock);
        actions.swap(m_mainThreadActions);
    }
    for (auto& action : actions)
        action();
}

// Neither load path calls this. It walks the current pool, so after DeserializeAsync it reaches
// the new objects only once SwapBuffer has run.
void GameObjectFactory::PostDeserialize()
{
    WalkPagesOfNow(m_gameObjects, [](GameObject& object) {
        if (object.GetIfAlive())
            object.PostDeserialize();
    });
}

// Actions run in the order they were posted at the next SwapBuffer, unless a DeserializeAsync that
// starts or fails before then empties the queue.
void GameObjectFactory::PostToMainThread(std::function<void()> action)
{
    std::lock_guard lock(m_mainThreadLock);
    m_mainThreadActions.push_back(std::move(action));
}
}
