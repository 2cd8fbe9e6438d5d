/*
 * Sets up the component factories and the tag list, creates and looks up objects, and reads
 * archetype documents from disk. Component factories must exist before the first CreateGameObject,
 * because initialising an object takes a Transform from its factory. Construction also points the
 * static object reference at this factory, and destruction undoes that link and those of the
 * component references. Tags travel as a name-to-id map in the settings document, while archetypes
 * are cached by file name.
 */
#include "System/GameObjects/GameObjectFactory.h"

#include "Components/ActionControl.h"
#include "Components/Animation.h"
#include "Components/AudioListener.h"
#include "Components/AudioSource.h"
#include "Components/BoxCollider.h"
#include "Components/Camera.h"
#include "Components/CapsuleCollider.h"
#include "Components/CharacterController.h"
#include "Components/Decal.h"
#include "Components/DirectionalLight.h"
#include "Components/FSM.h"
#include "Components/GUIObject.h"
#include "Components/Grid.h"
#include "Components/LineRenderer.h"
#include "Components/MeshCollider.h"
#include "Components/MeshRenderer.h"
#include "Components/ParticleEmitter.h"
#include "Components/PointLight.h"
#include "Components/Rigidbody.h"
#include "Components/ScriptComponent.h"
#include "Components/SphereCollider.h"
#include "Components/TextRenderer.h"
#include "Components/TrailRenderer.h"
#include "Components/Transform.h"
#include "Core/EngineState.h"
#include "Core/JsonFile.h"
#include "Core/OEGORef.h"
#include "Platform/PlatformPath.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <iostream>
#include <stdexcept>

namespace OrvaneEngine
{
namespace
{
// Shared by every factory and by both level loaders, one of which runs on its own thread.
std::atomic<unsigned> g_nextUniqueId{0};

constexpr unsigned kMaxTags = 500;
}

EventManager* SystemEventManagerOf(const GameObjectFactory* factory)
{
    return factory ? factory->GetSystemEventManager() : nullptr;
}

GameObjectFactory::GameObjectFactory()
    : m_gameObjects(this, kPageSize), m_secondGameObjects(this, kPageSize),
      m_archetypes(std::make_unique<std::map<std::string, json>>())
{
    if (IsGameBuild())
        MakeFactories();
    // On the empty list this takes id 0, the tag id that GameObject::Initialize gives a new
    // object.
    AddTag("Default");
    OEGORef::SetGameObjectFactory(this);
}

GameObjectFactory::~GameObjectFactory()
{
    // Deletion goes through the base pointer, so BaseComponentFactory needs a virtual destructor.
    for (auto& [type, factory] : m_typeMap)
        delete factory;
    // References must not resolve through a factory that is gone.
    ComponentTypes::ForEach([this]<typename T>() {
        // Compared with this first, because a factory made later may have taken the pointer over
        // and its references must keep resolving.
        if (OERef<T>::pGOFactory == this)
            OERef<T>::pGOFactory = nullptr;
    });
    if (OEGORef::pGOFactory == this)
        OEGORef::SetGameObjectFactory(nullptr);
}

void GameObjectFactory::MakeFactories()
{
    ComponentTypes::ForEach([this]<typename T>() { MakeFactory<T>(); });
}

GameObject* GameObjectFactory::CreateGameObject(unsigned id)
{
    const unsigned index = m_gameObjects.create(id);
    if (index == GFactory::kAnyIndex)
        return nullptr;
    GameObject& object = m_gameObjects[index];
    // Initialised before the event is dispatched, so listeners find a live object with its
    // Transform.
    object.Initialize(index);
    EventDispatcher(m_systemEvents).DispatchEvent<ComponentCreatedEvent<GameObject>>(OEGORef(index));
    // fetch_add returns the value before adding, so the first object gets 0. Code that runs inside
    // the dispatch above still reads the slot's earlier unique id.
    object.SetUniqueGameObjectID(g_nextUniqueId.fetch_add(1));
    return &object;
}

GameObject* GameObjectFactory::GetGameObject(unsigned id)
{
    if (id >= m_gameObjects.capacity() || !m_gameObjects.contains(id))
        return nullptr;
    return &m_gameObjects[id];
}

void GameObjectFactory::AddTag(const std::string& name)
{
    if (m_tags.count(name))
        return;
    std::vector<bool> taken(kMaxTags, false);
    // DeserializeSystem can bring in ids of 500 or more; they are skipped here because they would
    // index past the vector. With 0, 1 and 3 taken, the new tag gets 2.
    for (const auto& [tag, id] : m_tags)
        if (id < kMaxTags)
            taken[id] = true;
    for (unsigned id = 0; id < kMaxTags; ++id)
        if (!taken[id])
        {
            m_tags.emplace(name, id);
            return;
        }
}

bool GameObjectFactory::IfGameRunning() const { return IsGameBuild() || (m_engine && m_engine->IfGameRunning()); }

void GameObjectFactory::Serialize(json& section) const
{
    section = json::object();
}

static void CheckSection(json const& section)
{
    // A null section passes like an object; an array, string or number is refused.
    if (!section.is_null() && !section.is_object())
        throw std::invalid_argument("the GameObjectFactory section is not an object");
}

void GameObjectFactory::Deserialize(json const& section)
{
    CheckSection(section);
}

void GameObjectFactory::DeserializeAsync(json const& section)
{
    CheckSection(section);
    // Set after the check, so a refused section leaves the flag as it was.
    m_asyncLoaded = true;
}

void GameObjectFactory::SerializeSystem(json& document) const
{
    document["Tags"] = m_tags;
}

void GameObjectFactory::DeserializeSystem(json const& document)
{
    // A missing or unconvertible entry throws before the assignment, which leaves the current list
    // in place.
    m_tags = document.at("Tags").get<TagList>();
}

void GameObjectFactory::RefreshArchetypeList(Window* /*window*/)
{
    m_archetypes->clear();
    const std::string folder = "Archetypes\\";
    // The key is the file name up to its last dot: "a.b.dat" gives "a.b", and a name without a dot
    // is kept whole. Files that differ only in extension share a key, and the one listed later
    // wins.
    for (const PlatformPath::DirectoryEntry& entry : PlatformPath::ListDirectory(folder))
    {
        if (entry.isDirectory)
            continue;
        json document;
        std::string error;
        if (ReadJsonFile(folder + entry.name, document, error) != JsonReadResult::Ok)
        {
            std::cout << "Archetype Error : " << error << std::endl;
            continue;
        }
        (*m_archetypes)[entry.name.substr(0, entry.name.rfind('.'))] = std::move(document);
    }
}
}
