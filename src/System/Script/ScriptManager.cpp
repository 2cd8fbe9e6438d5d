/*
 * Builds the Lua state, gives each game object a table in it, loads script files into those tables
 * and drives the script components through start-up, updates and cleaning. InitializeSystem must
 * succeed before environments or scripts are made, since it fetches the two prelude functions that
 * do this work. Components are reached by walking the factory's pool, so a pass does nothing while
 * there is no pool. OEExceptions from updates and level start go to ReportScriptError, where the
 * host can pick up the first one. Game builds take scripts from a fixed folder; otherwise the
 * name-to-folder list decides.
 */
#include "System/Script/ScriptManager.h"

#include "Components/ScriptComponent.h"
#include "Core/BuildKind.h"
#include "Core/OEException.h"
#include "Core/Profiler.h"
#include "Platform/PlatformPath.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/GameObjects/PoolWalk.h"
#include "System/Script/ScriptError.h"
#include "System/Script/ScriptPrelude.h"

#include <lua.hpp>

#include <iostream>
#include <new>

namespace OrvaneEngine
{
using LuaBind::LuaRef;

namespace
{
// Runs protected: the ten standard libraries, one by one (luaL_openlibs would add bit32).
int OpenLibraries(lua_State* L)
{
    static const luaL_Reg libraries[] = {
        {"_G", luaopen_base},          {LUA_LOADLIBNAME, luaopen_package}, {LUA_COLIBNAME, luaopen_coroutine},
        {LUA_TABLIBNAME, luaopen_table}, {LUA_IOLIBNAME, luaopen_io},        {LUA_OSLIBNAME, luaopen_os},
        {LUA_STRLIBNAME, luaopen_string}, {LUA_MATHLIBNAME, luaopen_math},  {LUA_UTF8LIBNAME, luaopen_utf8},
        {LUA_DBLIBNAME, luaopen_debug}};
    for (const luaL_Reg& library : libraries)
    {
        // The 1 also stores the module as a global; the call leaves a copy on the stack, which the
        // pop removes so the stack stays level over the loop.
        luaL_requiref(L, library.name, library.func, 1);
        lua_pop(L, 1);
    }
    return 0;
}

// Scripts print nothing, in either deliverable.
int Silent(lua_State*)
{
    return 0;
}

int SilencePrint(lua_State* L)
{
    lua_pushcfunction(L, Silent);
    lua_setglobal(L, "print");
    return 0;
}

// Runs fn protected on a state that has no engine frames on its stack yet.
void RunProtected(lua_State* L, lua_CFunction fn)
{
    lua_pushcfunction(L, fn);
    // An error raised outside a protected call would reach Lua's panic handler and abort the
    // program. Here a failure leaves one message, which is popped before the throw.
    if (lua_pcall(L, 0, 0, 0) != LUA_OK)
    {
        lua_pop(L, 1);
        throw std::bad_alloc();
    }
}

std::string EnvironmentKey(const GameObject* object)
{
    return std::to_string(object->GetID());
}
}

ScriptManager::ScriptManager() : m_prelude(ScriptPrelude()) {}

ScriptManager::~ScriptManager()
{
    // Members are destroyed after this body, when the state is already closed, so the references
    // are let go first.
    m_gameObjects = LuaRef();
    m_createSubEnvironment = LuaRef();
    m_loadScriptAsMember = LuaRef();
    if (m_state)
        lua_close(m_state);
}

Factory<ScriptComponent>* ScriptManager::ScriptPool() const
{
    if (!m_factory)
        return nullptr;
    const auto& types = m_factory->GetTypeMap();
    // The cast below relies on the entry under ScriptComponent's type being a
    // ComponentFactory<ScriptComponent>.
    const auto found = types.find(TypeInfo(typeid(ScriptComponent)));
    return found == types.end() ? nullptr : &static_cast<ComponentFactory<ScriptComponent>*>(found->second)->GetPool();
}

void ScriptManager::CloseState()
{
    if (!m_state)
        return;
    // Nothing may keep a reference into the state that goes.
    CleanEnvironments();
    m_gameObjects = LuaRef();
    m_createSubEnvironment = LuaRef();
    m_loadScriptAsMember = LuaRef();
    lua_close(m_state);
    m_state = nullptr;
}

void ScriptManager::InitializeSystem()
{
    CloseState();
    m_state = luaL_newstate();
    if (!m_state)
        throw std::bad_alloc();
    RunProtected(m_state, OpenLibraries);
    RegisterScriptBindings(m_state);
    // Has to follow OpenLibraries, whose base library defines print, and precede the prelude, so
    // that no script text runs with the real one.
    RunProtected(m_state, SilencePrint);
    m_gameObjects = LuaRef::Nil(m_state);
    m_createSubEnvironment = LuaRef::Nil(m_state);
    m_loadScriptAsMember = LuaRef::Nil(m_state);

    // Neither a load error nor a run error is reported: the loaders' presence decides.
    const bool loaded = luaL_loadbuffer(m_state, m_prelude.data(), m_prelude.size(), "=_ScriptControl.lua") == LUA_OK;
    // A failed load and a failed run each leave exactly one message on the stack, and the short
    // circuit keeps a failed load from being called. Success leaves nothing to pop.
    if (!loaded || lua_pcall(m_state, 0, 0, 0) != LUA_OK)
        lua_pop(m_state, 1); // the message

    m_loadScriptAsMember = LuaRef::Global(m_state, "loadScriptAsMember");
    m_createSubEnvironment = LuaRef::Global(m_state, "createSubEnvironment");
    if (!m_loadScriptAsMember.IsFunction() || !m_createSubEnvironment.IsFunction())
        throw OEException(OEException::NOT_FOUND, "_ScriptControl.lua is either missing or corrupt");
    // With no owner given, the prelude stores the table in the globals, so names missing from
    // GameObjects are looked up there.
    m_gameObjects = m_createSubEnvironment("GameObjects");
}

void ScriptManager::Update(float dt)
{
    // Counted before the early return, so the count and last delta time advance even without a
    // pool or a state.
    ++m_updates;
    m_lastDt = dt;
    if (!IsGameBuild() && m_profiler)
        m_profiler->ResetSections<ScriptManager>();
    Factory<ScriptComponent>* pool = ScriptPool();
    if (!pool || !m_state)
        return;
    // A component made during the walk on a new page starts updating with the next frame.
    WalkPagesOfNow(*pool, [this, dt](ScriptComponent& component) {
        if (!component.GetIfEnabled())
            return;
        try
        {
            component.Update(dt);
        }
        catch (const OEException&)
        {
            ReportScriptError(std::current_exception());
        }
    });
}

LuaRef ScriptManager::AddScript(LuaRef environment, const std::string& name)
{
    std::string path;
    if (IsGameBuild())
        path = "Scripts\\" + name;
    else
    {
        const auto found = m_scripts.find(name);
        if (found == m_scripts.end())
            throw OEException(OEException::NOT_FOUND, "Failed to add " + name);
        path = found->second + name;
    }
    // Only prints; loading goes on, and the prelude's loader then returns its "cannot open"
    // message as the result instead of raising an error.
    if (!std::ifstream(PlatformPath::ToNativePath(path)).is_open())
        std::cout << "Fail to Open" << std::endl;
    try
    {
        return m_loadScriptAsMember(path, name, environment);
    }
    catch (const std::exception&)
    {
        throw OEException(OEException::NOT_FOUND, "Failed to add " + name);
    }
}

LuaRef ScriptManager::CreateGameObjectEnvironment(GameObject* object)
{
    // The ID is used as text, e.g. 42 becomes "42", because createSubEnvironment asserts that the
    // name is a string.
    const std::string key = EnvironmentKey(object);
    LuaRef existing = m_gameObjects.Get(key);
    if (!existing.IsNil())
        return existing;
    LuaRef environment = m_createSubEnvironment(key, m_gameObjects);
    // Scripts loaded inside this table find these names through the owner lookup: thisEnv gives
    // them the object's table rather than their own, and Global gives GameObjects.
    environment.Set("this", object);
    environment.Set("thisEnv", environment);
    environment.Set("Global", m_gameObjects);
    return environment;
}

void ScriptManager::DestroyGameObjectEnviroment(GameObject* object)
{
    const std::string key = EnvironmentKey(object);
    m_gameObjects.Set(key, LuaRef());
    // Lookups missing in GameObjects fall through to the globals, so a value left there under the
    // same key would still show.
    LuaRef::GlobalTable(m_state).Set(key, LuaRef());
}

void ScriptManager::InitializeScripts()
{
    ++m_scriptStarts;
    // Runs before any component is initialized, so scripts start with the saved values already in
    // Serializable.
    if (!IsGameBuild())
        DeserializeData();
    Factory<ScriptComponent>* pool = ScriptPool();
    if (!pool)
        return;
    WalkPagesOfNow(*pool, [this](ScriptComponent& component) {
        if (!component.GetIfAlive())
            return;
        component.SetScriptManager(this);
        component.InitializeS();
    });
    // A separate walk, so the components visited by the first one have all been through
    // InitializeS before any init function is called.
    WalkPagesOfNow(*pool, [](ScriptComponent& component) {
        if (component.GetIfAlive())
            component.CallInitFunction();
    });
}

void ScriptManager::PostInitializeScripts()
{
    if (Factory<ScriptComponent>* pool = ScriptPool())
        WalkPagesOfNow(*pool, [](ScriptComponent& component) {
            if (component.GetIfAlive())
                component.PostInitialize();
        });
}

void ScriptManager::StartLevelScripts()
{
    try
    {
        InitializeScripts();
        // Skipped for every component when InitializeScripts throws.
        PostInitializeScripts();
    }
    catch (const OEException&)
    {
        ReportScriptError(std::current_exception());
    }
}

void ScriptManager::CleanEnvironments()
{
    // Components let go first, so that the full collection below can free what they held. Dead
    // components are cleaned too.
    if (Factory<ScriptComponent>* pool = ScriptPool())
        WalkPagesOfNow(*pool, [](ScriptComponent& component) { component.CleanEnvironment(); });
    SetCollectionDone(false);
    if (m_state)
        lua_gc(m_state, LUA_GCCOLLECT, 0);
    SetCollectionDone(true);
}

void ScriptManager::CollectGarbage()
{
    SetCollectionDone(false);
    if (m_state)
        lua_gc(m_state, LUA_GCCOLLECT, 0);
    // Raised even without a state, or a waiter would never see the collection end. The release
    // store pairs with the acquire load in IfCollectionDone; a Lua state cannot be used by two
    // threads at once, so other threads must keep off it until then.
    SetCollectionDone(true);
}

void ScriptManager::AddScript(const std::string& folder, const std::string& name)
{
    // Adding a name again replaces its folder, so one file name maps to one place.
    m_scripts[name] = folder;
}

std::ifstream ScriptManager::GetScriptFile(const std::string& name)
{
    const auto found = m_scripts.find(name);
    if (found == m_scripts.end())
        return std::ifstream();
    return std::ifstream(PlatformPath::ToNativePath(found->second + name));
}

void ScriptManager::ReportScriptError(std::exception_ptr error)
{
    try
    {
        // Rethrown to learn its type; error must not be null, as rethrowing a null pointer is
        // undefined.
        std::rethrow_exception(error);
    }
    catch (const PrintedScriptError&)
    {
    }
    catch (const std::exception& e)
    {
        std::cout << "Script Error : " << e.what() << std::endl;
    }
    // Errors already printed elsewhere are kept as well; later ones are printed but do not replace
    // the first.
    if (!IsGameBuild() && !m_scriptError)
        m_scriptError = error;
}

std::exception_ptr ScriptManager::TakeScriptError()
{
    std::exception_ptr error = m_scriptError;
    m_scriptError = nullptr;
    return error;
}
}
