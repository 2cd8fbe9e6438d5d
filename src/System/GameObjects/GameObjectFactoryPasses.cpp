/*
 * Runs the passes that go over whole pools: lookups by name and tag, frame updates, removal of
 * objects set to be destroyed, and the start of scripts down an object's tree. Objects store a tag
 * as a number and m_tags maps names to these numbers, so tag lookups translate the name before
 * they walk the pool. DestroyGameObject calls the object's Destroy, while the pool slot is
 * released later by DestroyMarked. Script start-up takes two calls in order,
 * InitializeScriptsRecursive and then InitializeScript.
 */
#include "System/GameObjects/GameObjectFactory.h"

#include "Components/ScriptComponent.h"
#include "Components/Transform.h"
#include "Core/SettingsEntry.h"
#include "System/GameObjects/PoolWalk.h"
#include "System/Event/EventManager.h"

#include <iostream>
#include <nlohmann/json.hpp>

namespace OrvaneEngine
{
GameObject* GameObjectFactory::ForceCreateGameObject()
{
    const unsigned index = m_gameObjects.create(GFactory::kAnyIndex);
    GameObject& object = m_gameObjects[index];
    object.Initialize(index);
    return &object;
}

void GameObjectFactory::DestroyGameObject(unsigned id)
{
    if (GameObject* object = GetGameObject(id))
        object->Destroy();
}

// An ID for which GetGameObject gives null counts as not alive.
bool GameObjectFactory::CheckIfAlive(unsigned id)
{
    GameObject* object = GetGameObject(id);
    return object && object->GetIfAlive();
}

GameObject* GameObjectFactory::GetGameObjectByName(const std::string& name)
{
    GameObject* found = nullptr;
    // The visitor has no way to end the walk, so the test of found keeps the first match: of two
    // living objects named "Door", the one reached first is returned.
    WalkPagesOfNow(m_gameObjects, [&](GameObject& object) {
        if (!found && object.GetIfAlive() && object.GetName() == name)
            found = &object;
    });
    return found;
}

GameObject* GameObjectFactory::GetGameObjectByTag(const std::string& tag)
{
    auto listed = m_tags.find(tag);
    if (listed == m_tags.end())
        return nullptr;
    GameObject* found = nullptr;
    WalkPagesOfNow(m_gameObjects, [&](GameObject& object) {
        if (!found && object.GetIfAlive() && object.GetTagID() == listed->second)
            found = &object;
    });
    return found;
}

// Gives references built from IDs rather than pointers, in walk order. An unknown tag gives an
// empty list without a walk.
std::vector<OEGORef> GameObjectFactory::GetGameObjectsByTag(const std::string& tag)
{
    std::vector<OEGORef> found;
    auto listed = m_tags.find(tag);
    if (listed == m_tags.end())
        return found;
    WalkPagesOfNow(m_gameObjects, [&](GameObject& object) {
        if (object.GetIfAlive() && object.GetTagID() == listed->second)
            found.emplace_back(object.GetID());
    });
    return found;
}

// "Default" cannot be removed, and an unknown name changes nothing. Living objects with the tag go
// back to 0 before the entry is erased, so none of them keeps a number that has lost its name.
void GameObjectFactory::RemoveTag(const std::string& name)
{
    auto listed = m_tags.find(name);
    if (name == "Default" || listed == m_tags.end())
        return;
    const unsigned id = listed->second;
    WalkPagesOfNow(m_gameObjects, [&](GameObject& object) {
        if (object.GetIfAlive() && object.GetTagID() == id)
            object.SetTagID(0);
    });
    m_tags.erase(listed);
}

void GameObjectFactory::SerializeSystem(json& root) const
{
    // Starts as an object so that an empty tag list is written as {} and not as null, which
    // DeserializeSystem would turn down.
    json tags = json::object();
    for (const auto& [name, id] : m_tags)
        tags[name] = id;
    root["Tags"] = tags;
}

void GameObjectFactory::DeserializeSystem(const json& root)
{
    // A settings file from before tags, or a broken one, must not stop start-up.
    const auto found = root.find("Tags");
    if (found == root.end())
    {
        std::cout << "Settings: \"Tags\" cannot be read (it is missing); the tag list is kept" << std::endl;
        return;
    }
    // The list is one entry: taken whole or not at all.
    if (!found->is_object())
    {
        SettingsEntry::Drop(SettingsEntry::Quoted("Tags"), "it is not an object; the tag list is kept");
        return;
    }
    // Collected apart from m_tags, so if the third of three ids is unusable, the first two are
    // dropped as well and the old list stays whole.
    TagList tags;
    for (auto it = found->begin(); it != found->end(); ++it)
    {
        const auto id = SettingsEntry::Unsigned(it.value());
        if (!id)
        {
            SettingsEntry::Drop(SettingsEntry::Quoted("Tags"), "the id of " + SettingsEntry::Shown(it.key()) + ", " +
                                                                  SettingsEntry::Shown(it.value()) +
                                                                  ", cannot be used; the tag list is kept");
            return;
        }
        tags.emplace(it.key(), *id);
    }
    m_tags = std::move(tags);
}

void GameObjectFactory::InitializeFactory()
{
    for (auto& [type, factory] : m_typeMap)
        factory->Init(this);
    m_gameObjects.initialize();
}

// m_typeMap owns its factories: each is cleared, then deleted, and the map is emptied so that no
// pointer to a deleted factory remains.
void GameObjectFactory::ClearFactory()
{
    for (auto& [type, factory] : m_typeMap)
    {
        factory->Clear();
        delete factory;
    }
    m_typeMap.clear();
    m_gameObjects.clear();
}

void GameObjectFactory::ClearEvents()
{
    WalkPagesOfNow(m_gameObjects, [](GameObject& object) { object.ClearEvents(); });
}

// Objects go first, so a transform they move gets its new matrix in the same call. Transforms that
// are not dirty are passed over.
void GameObjectFactory::Update()
{
    WalkPagesOfNow(m_gameObjects, [](GameObject& object) {
        if (object.GetState())
            object.Update();
    });
    WalkPagesOfNow(GetComponentPool<Transform>(), [](Transform& transform) {
        if (transform.GetIfEnabled() && transform.GetIfDirty())
            transform.UpdateMatrix();
    });
}

void GameObjectFactory::UpdateSpecial()
{
    WalkPagesOfNow(m_gameObjects, [](GameObject& object) { object.UpdateSpecial(); });
    // Tests for alive where Update tests for enabled, so a living but disabled transform gets its
    // matrix here too.
    WalkPagesOfNow(GetComponentPool<Transform>(), [](Transform& transform) {
        if (transform.GetIfAlive() && transform.GetIfDirty())
            transform.UpdateMatrix();
    });
}

void GameObjectFactory::DestroyUpdate() { DestroyMarked(true); }
void GameObjectFactory::ForceDestroyUpdate() { DestroyMarked(false); }

// Walks again until a walk finds nothing, because one destruction can mark an object already
// passed. If slot 5 marks slot 2, the second walk takes slot 2 and the third ends the loop. This
// relies on a destroyed object failing the alive or marked test next time.
void GameObjectFactory::DestroyMarked(bool withEvents)
{
    for (bool found = true; found;)
    {
        found = false;
        WalkPagesOfNow(m_gameObjects, [&](GameObject& object) {
            if (!object.GetIfAlive() || !object.GetIfSetToDestroy())
                return;
            // The object is still used after this call, so the pool's destroy has to leave its
            // storage in place.
            m_gameObjects.destroy(object.GetID());
            if (withEvents)
                object.DestroyUpdate();
            else
                object.ForceDestroyUpdate();
            found = true;
        });
    }
}

namespace
{
template <typename F>
void ForEachChild(GameObject* object, F&& visit)
{
    for (const OEGORef& child : object->GetAllChildren())
        if (child)
            visit(child.Get());
}
}

// Goes from the bottom up: a parent's scripts are set up after those of all its children.
void GameObjectFactory::InitializeScriptsRecursive(GameObject* object, ScriptManager* manager)
{
    ForEachChild(object, [&](GameObject* child) { InitializeScriptsRecursive(child, manager); });
    if (auto* script = object->GetComponent<ScriptComponent>())
        script->InitalizeScripts(manager);
}

// Init functions run from the top down and PostInitialize from the bottom up. For parent P with
// child C the order is P init, C init, C post, P post, so P finishes when its whole subtree has.
void GameObjectFactory::InitializeScript(GameObject* object)
{
    if (auto* script = object->GetComponent<ScriptComponent>())
        script->CallInitFunction();
    ForEachChild(object, [&](GameObject* child) { InitializeScript(child); });
    // Looked up again, since a pointer from before would be stale if a script run in between had
    // removed the component.
    if (auto* script = object->GetComponent<ScriptComponent>())
        script->PostInitialize();
}
}
