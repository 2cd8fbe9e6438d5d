/*
 * Turns JSON archetype documents into live game objects and back, with the loaded documents held
 * in m_archetypes under the name that also forms their path. RefreshArchetypeList fills that list
 * through LoadArchetype. The two CreateArchetype methods look a name up and hand its document to a
 * create method, which checks it, takes an object from the pool, reads the document into it and,
 * while the game runs, starts its scripts. SaveArchetype goes the other way and brings file, list
 * and link into step. The import methods read a document into an object that already exists.
 */
#include "System/GameObjects/GameObjectFactory.h"

#include "Components/Transform.h"
#include "Core/JsonFile.h"
#include "Core/StaysInFolder.h"
#include "Core/Window.h"
#include "System/GameObjects/LevelValidator.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace OrvaneEngine
{
namespace
{
// "Crate" gives Archetypes\Crate.dat. The name is not checked here, so SaveArchetype tests it
// itself before writing.
std::string ArchetypePath(const std::string& name) { return "Archetypes\\" + name + ".dat"; }

// The listed document; an unlisted name gives null in the game program and throws
// OEException NOT_FOUND "Archetype: <name> Not Found" elsewhere.
const json* FindArchetype(const GameObjectFactory::ArchetypeList& archetypes, const std::string& name)
{
    auto listed = archetypes.find(name);
    if (listed != archetypes.end())
        return &listed->second;
    if (IsGameBuild())
        return nullptr;
    throw OEException(OEException::NOT_FOUND, "Archetype: " + name + " Not Found");
}

// Prints the line, then throws a std::runtime_error with the text of e, or with the line itself
// when e is null. The original exception type is lost, so callers can tell failures apart by their
// text only.
[[noreturn]] void Rethrow(const std::string& line, const std::exception* e)
{
    std::cout << line;
    if (e)
    {
        std::cout << e->what();
        throw std::runtime_error(e->what());
    }
    throw std::runtime_error(line);
}
}

// The document is checked before an object is taken, so a malformed one uses no pool slot. Each
// stage has its own catch blocks so that the console shows which one failed.
GameObject* GameObjectFactory::CreateGameObject(const json& archetype)
{
    LevelValidator::CheckArchetype(archetype);
    GameObject* object = CreateGameObject(GFactory::kAnyIndex);
    const std::string deserializing = "Creation of archetype failed. Some deserializing issue.\n";
    try
    {
        object->DeserializeAsArchetype(archetype, m_typeMap);
    }
    catch (const std::exception& e)
    {
        Rethrow(deserializing, &e);
    }
    catch (...)
    {
        Rethrow(deserializing, nullptr);
    }
    if (!IfGameRunning())
        return object;
    try
    {
        // Scripts are set up over the whole tree before InitializeScript runs the first init
        // function, so that function already finds the scripts of parents and children set up.
        InitializeScriptsRecursive(object, m_scriptManager);
    }
    catch (const std::exception& e)
    {
        Rethrow("Initializing of archetype failed. Some script creation issue.\n", &e);
    }
    catch (...)
    {
        std::cout << "Initializing of archetype failed. Some script creation issue.\n";
        throw std::runtime_error("Creation of archetype failed. Some script creation issue.\n");
    }
    try
    {
        InitializeScript(object);
    }
    catch (const std::exception& e)
    {
        std::cout << "Initializing Archetype failed, Problem with Script" << e.what() << ", GameObject was "
                  << object->GetName() << ".";
        throw std::runtime_error(e.what());
    }
    catch (...)
    {
        std::cout << "Initializing of archetype failed. Some ScriptError issue.\n";
        throw std::runtime_error("Creation of archetype failed. Some ScriptError issue.\n");
    }
    return object;
}

// The position is set after the document is read, which would overwrite it, and before the scripts
// start, so init functions see the final place. Without a Transform the position is ignored.
// Exceptions pass through unchanged here.
GameObject* GameObjectFactory::CreateGameObjectAtPosition(const json& archetype, const Vec3& position)
{
    LevelValidator::CheckArchetype(archetype);
    GameObject* object = CreateGameObject(GFactory::kAnyIndex);
    object->DeserializeAsArchetype(archetype, m_typeMap);
    if (Transform* transform = object->GetComponent<Transform>())
        transform->SetWorldPosition(position);
    if (IfGameRunning())
    {
        InitializeScriptsRecursive(object, m_scriptManager);
        InitializeScript(object);
    }
    return object;
}

// The lookup stays outside the try block, so its NOT_FOUND reaches the caller as an OEException,
// while a failed creation becomes a general std::runtime_error with the details on the console.
GameObject* GameObjectFactory::CreateArchetype(const std::string& name)
{
    const json* archetype = FindArchetype(m_archetypes, name);
    if (!archetype)
        return nullptr;
    try
    {
        return CreateGameObject(*archetype);
    }
    catch (const std::exception& e)
    {
        std::cout << e.what() << std::endl;
        throw std::runtime_error("Something bad happened.");
    }
    catch (...)
    {
        throw std::runtime_error("Something bad happened.");
    }
}

GameObject* GameObjectFactory::CreateArchetypeAtPosition(const std::string& name, const Vec3& position)
{
    const json* archetype = FindArchetype(m_archetypes, name);
    return archetype ? CreateGameObjectAtPosition(*archetype, position) : nullptr;
}

void GameObjectFactory::RefreshArchetypeList(Window* window)
{
    // Emptied first, so a null window leaves no archetypes listed, and pointers from FindArchetype
    // do not outlive this call.
    m_archetypes.clear();
    if (!window)
        return;
    for (const std::string& file : window->GetDirectoryFiles("Archetypes\\", true, false))
    {
        // A stray or broken file must not stop start-up.
        try
        {
            // The last four characters are cut as the extension: "Crate.dat" has 9, which leaves
            // the 5 of "Crate". With fewer than four, the unsigned subtraction would wrap round.
            if (file.size() < 4)
                throw MalformedLevel(ArchetypePath(file) + ": not an archetype file");
            LoadArchetype(file.substr(0, file.size() - 4));
        }
        catch (const std::exception& e)
        {
            std::cout << e.what() << "; skipped" << std::endl;
        }
    }
}

void GameObjectFactory::LoadArchetype(const std::string& name)
{
    const std::string path = ArchetypePath(name);
    json document;
    std::string error;
    switch (ReadJsonFile(path, document, error))
    {
    case JsonReadResult::Missing:
        throw OEException(OEException::NOT_FOUND, path + " Not Found");
    case JsonReadResult::Unreadable:
    case JsonReadResult::Invalid:
        throw MalformedLevel(error);
    case JsonReadResult::Ok:
        break;
    }
    try
    {
        LevelValidator::CheckArchetype(document);
    }
    catch (const std::exception& e)
    {
        // The validator is given the document without its file name, so the path is added here.
        throw MalformedLevel(path + ": " + e.what());
    }
    // emplace keeps an entry that is already listed, so a changed file is taken up only after the
    // list has been cleared.
    m_archetypes.emplace(name, std::move(document));
}

void GameObjectFactory::SaveArchetype(GameObject* object) { SaveArchetype(object->GetID()); }

void GameObjectFactory::SaveArchetype(unsigned id)
{
    GameObject& object = m_gameObjects.at(id);
    if (!object.GetIfSerializable())
        return;
    json document;
    object.SerializeAsArchetype(document, false);
    const std::string name = object.GetName();
    const std::string path = ArchetypePath(name);
    // The object's name becomes a file name, so one that leads out of the folder is refused before
    // anything is written.
    if (!StaysInFolder(name))
        throw OEException(OEException::NOT_FOUND, "Fail to Open: " + path);
    // Written beside and renamed over the old file: a failed write keeps it and changes nothing.
    if (!WriteJsonFile(path, document, false))
        throw OEException(OEException::NOT_FOUND, "Fail to Open: " + path);
    // Reached only once the file is written, so neither the list nor the link refers to a failed
    // save. Unlike emplace in LoadArchetype, this replaces an older entry.
    m_archetypes[name] = document;
    object.SetArchetypeLink(name);
    object.SetIfArchetypeLinked(true);
}

void GameObjectFactory::ImportGameObject(unsigned id, const json& document)
{
    ImportGameObject(&m_gameObjects.at(id), document);
}

void GameObjectFactory::ImportGameObject(GameObject* object, const json& document)
{
    // Checked first because reading releases the object's components before it takes the first
    // field; a document refused here leaves the object as it was.
    LevelValidator::CheckArchetype(document);
    object->DeserializeAsArchetype(document, m_typeMap);
}

// Reads without events: existing descendants are not destroyed, stored enabled flags are not
// applied and PostDeserializeArchetype is not called.
void GameObjectFactory::ForceImportGameObject(GameObject* object, const json& document)
{
    LevelValidator::CheckArchetype(document);
    object->ForceDeserializeAsArchetype(document, m_typeMap);
}
}
