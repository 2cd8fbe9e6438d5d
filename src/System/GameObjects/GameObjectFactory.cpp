#include "System/GameObjects/GameObjectFactory.h"

#include "Core/JsonFile.h"
#include "Core/OEGORef.h"
#include "Platform/PlatformPath.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <stdexcept>

namespace OrvaneEngine
{
GameObjectFactory::GameObjectFactory()
    : m_gameObjects(this, kPageSize), m_archetypes(std::make_unique<std::map<std::string, json>>())
{
    OEGORef::SetGameObjectFactory(this);
}

GameObjectFactory::~GameObjectFactory()
{
    // References must not resolve through a factory that is gone.
    if (OEGORef::pGOFactory == this)
        OEGORef::SetGameObjectFactory(nullptr);
}

void GameObjectFactory::CheckSection(json const& section)
{
    if (!section.is_null() && !section.is_object())
        throw std::invalid_argument("the GameObjectFactory section is not an object");
}

void GameObjectFactory::Serialize(json& section) const
{
    section = json::object();
}

void GameObjectFactory::Deserialize(json const& section)
{
    CheckSection(section);
}

void GameObjectFactory::DeserializeAsync(json const& section)
{
    CheckSection(section);
    m_asyncLoaded = true;
}

void GameObjectFactory::SerializeSystem(json& document) const
{
    document["Tags"] = m_tags;
}

void GameObjectFactory::DeserializeSystem(json const& document)
{
    m_tags = document.at("Tags").get<std::map<std::string, unsigned>>();
}

void GameObjectFactory::AddTag(std::string const& name)
{
    m_tags.emplace(name, static_cast<unsigned>(m_tags.size()));
}

void GameObjectFactory::RefreshArchetypeList(Window* /*window*/)
{
    m_archetypes->clear();
    const std::string folder = "Archetypes\\";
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
        const std::size_t dot = entry.name.rfind('.');
        (*m_archetypes)[entry.name.substr(0, dot)] = std::move(document);
    }
}

std::map<std::string, json> const& GameObjectFactory::GetArchetypes() const
{
    return *m_archetypes;
}
}
