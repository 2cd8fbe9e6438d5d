// The namespaces Game (objects by creation and search, as checked handles) and Event.
#include "System/Script/ScriptBindings.h"

#include "Core/BuildKind.h"
#include "Platform/LuaBind/LuaBind.h"
#include "System/Event/GameEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Math/Vec3.h"
#include "System/Script/OGameObjectHandler.h"
#include "System/Script/ScriptGlobals.h"

#include <string>
#include <vector>

namespace OrvaneEngine
{
namespace
{
OGameObjectHandler CreateArchetypeAtPosition(const std::string& name, const Vec3& position)
{
    GameObjectFactory& factory = ScriptFactory("Game.CreateArchetypeAtPosition");
    // Outside the game build the name goes straight to the factory, which decides what an unknown
    // one does.
    if (!IsGameBuild())
        return factory.CreateArchetypeAtPosition(name, position);
    // The game program asks its list first: an unknown name makes no object and no error.
    const auto& archetypes = factory.GetArchetypeList();
    const auto found = archetypes.find(name);
    // This test must come before found->second is read, as the end iterator has no element. The
    // script gets a default handle.
    if (found == archetypes.end())
        return OGameObjectHandler();
    return factory.CreateGameObjectAtPosition(found->second, position);
}

// The object's own manager, for an id that names a live object; nothing for any other id.
void DispatchPrivateCustomEvent(unsigned id, const std::string& name)
{
    GameObject* object = ScriptFactory("Event.DispatchPrivateCustomEvent").GetGameObject(id);
    // Both tests are needed, in this order: the lookup may give null, and an object that is found
    // may no longer be alive. In either case the event is dropped without an error.
    if (object && object->GetIfAlive())
        object->GetEventManager()->QueueEvent<PrivateCustomEvent>(name);
}

// The factory's system manager is the root's.
void DispatchCustomEvent(const std::string& name)
{
    // Held once because both lookups below, the factory and then its event manager, are given the
    // same entry name.
    const char* entry = "Event.DispatchCustomEvent";
    ScriptReached(ScriptFactory(entry).GetSystemEventManager(), entry, "event manager").QueueEvent<CustomEvent>(name);
}
}

// Registering does not touch the factory. The functions ask ScriptFactory for it on each call,
// passing their own script name, so a factory is needed only when a script calls them.
void RegisterGameBindings(lua_State* L)
{
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Game")
        .AddFunction("CreateGameObject",
                     [] {
                         // The result is wrapped in a handle, so the script does not hold the
                         // factory's own return value.
                         return OGameObjectHandler(
                             ScriptFactory("Game.CreateGameObject").CreateGameObject(GFactory::kAnyIndex));
                     })
        .AddFunction("CreateArchetype",
                     [](const std::string& name) {
                         return OGameObjectHandler(ScriptFactory("Game.CreateArchetype").CreateArchetype(name));
                     })
        .AddFunction("CreateArchetypeAtPosition", &CreateArchetypeAtPosition)
        .AddFunction("FindObjectWithName",
                     [](const std::string& name) {
                         // The search result goes into the handle untested, so a script has to
                         // check the handle after a search.
                         return OGameObjectHandler(ScriptFactory("Game.FindObjectWithName").GetGameObjectByName(name));
                     })
        .AddFunction("FindObjectWithTag",
                     [](const std::string& tag) {
                         return OGameObjectHandler(ScriptFactory("Game.FindObjectWithTag").GetGameObjectByTag(tag));
                     })
        .AddFunction("FindObjectsWithTag", [](const std::string& tag) {
            // Unlike the single searches, this passes on the factory's result as it comes, with no
            // wrapping here.
            return ScriptFactory("Game.FindObjectsWithTag").GetGameObjectsByTag(tag);
        });

    // Starts again from the global namespace, which puts Event beside Game and not inside it. The
    // private dispatch takes an object's id and the event name, not a handle.
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Event")
        .AddFunction("DispatchCustomEvent", &DispatchCustomEvent)
        .AddFunction("DispatchPrivateCustomEvent", &DispatchPrivateCustomEvent);
}
}
