/*
 * Connects a game object's attached Lua files to the engine. File names are kept in attachment
 * order, an environment is made for the owner, and LoadScript runs a file in it and stores the
 * callbacks it defines in a record under its name. Engine calls and subscribed events then reach
 * Lua through ForEachScript, which walks those records. Since a callback may load or clear scripts
 * while a walk runs, the walks share an epoch, a load counter and a list of retired maps. An
 * environment must exist before a script is loaded, and it must be released before its reference
 * is reset.
 */
#include "Components/ScriptComponent.h"

#include "Components/RecordComponent.h"
#include "Core/BuildKind.h"
#include "Core/OEException.h"
#include "Core/Profiler.h"
#include "Platform/LuaBind/ExpiringRef.h"
#include "System/Event/CollisionEvents.h"
#include "System/Event/GameEvents.h"
#include "System/Event/GamepadEvents.h"
#include "System/Event/PointerEvents.h"
#include "System/Event/ResourceEvents.h"
#include "System/Event/ScriptComponentHandler.h"
#include "System/Event/WindowEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Script/ScriptError.h"
#include "System/Script/ScriptManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>

namespace OrvaneEngine
{
using LuaBind::LuaRef;
using Entry = ScriptCallbacks::Entry;

namespace
{
bool Contains(const std::list<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Builds the common error text: a what() of "bad index" in "door.lua" becomes "bad index from
// door.lua".
OEException ScriptFailure(const std::exception& e, const std::string& script)
{
    return OEException(OEException::SCRIPT_ERROR, std::string(e.what()) + " from " + script);
}
}

// The record starts as an empty object, so a component that was not deserialized serializes as an
// object with an empty "Scripts" array.
ScriptComponent::ScriptComponent() : m_registeredEvents(kRegisteredEventCount, false), m_record(json::object()) {}

ScriptComponent::~ScriptComponent() = default;

// Null without an owner, so callers test the result before subscribing. The const_cast is there
// because this const method hands out a mutable manager.
EventManager* ScriptComponent::OwnEvents() const
{
    return GetOwner() ? const_cast<GameObject*>(GetOwner())->GetEventManager() : nullptr;
}

EventManager* ScriptComponent::SystemEvents() const
{
    return GetOwner() ? SystemEventManagerOf(GetOwner()->GetGameObjectFactory()) : nullptr;
}

std::string ScriptComponent::FirstScript() const
{
    return m_scripts.empty() ? std::string() : m_scripts.front();
}

// A missing owner or factory counts as not playing, which makes AddScript outside a game build
// store just the name.
bool ScriptComponent::IsPlaying() const
{
    return GetOwner() && GetOwner()->GetGameObjectFactory() && GetOwner()->GetGameObjectFactory()->IfGameRunning();
}

void ScriptComponent::DropCallbacks()
{
    // Tells a running walk that its iterator no longer belongs to m_callbacks.
    ++m_epoch;
    // Moving a std::map hands over its nodes without relocating them, so the name and record a
    // running callback was given stay valid inside m_retired.
    if (m_walks)
        m_retired.push_back(std::move(m_callbacks));
    // A moved-from map has an unspecified content, so it is cleared on this path too.
    m_callbacks.clear();
}

// May run from inside a script callback: the records are then retired and the walk stops at its
// epoch check. The component's memory must outlast that walk, which still reads m_epoch and counts
// m_walks down.
void ScriptComponent::Destroy()
{
    DropCallbacks();
    // Needs the environment reference and the owner, hence its place before the reset below.
    ClearScripts();
    m_environment.reset();
    m_self = LuaRef();
    m_scripts.clear();
    m_loadedScripts.clear();
    m_registeredEvents.assign(kRegisteredEventCount, false);
    m_record = json::object();
    m_listener.DeregisterFromManager();
    if (EventManager* system = SystemEvents())
        system->DeregisterListener(&m_listener);
    m_listener.Clear();
}

json ScriptComponent::Serialize() const
{
    // Starts from the record as it was read, so keys this class does not know survive a load and
    // save; "Scripts" is then overwritten with the current names.
    json record = m_record.is_object() ? m_record : json::object();
    record["Scripts"] = m_scripts;
    return record;
}

void ScriptComponent::Deserialize(const json& record)
{
    ClearScripts();
    // The new values are built in locals. If "Scripts" has the wrong type, get throws before
    // m_record and m_scripts change, though the loaded scripts are cleared by then.
    json own = RecordComponent::OwnFields(record);
    std::list<std::string> scripts;
    if (own.is_object())
    {
        const auto found = own.find("Scripts");
        // A missing or null "Scripts" gives an empty list. Duplicates keep their first position:
        // ["a.lua", "b.lua", "a.lua"] becomes a.lua, b.lua.
        if (found != own.end() && !found->is_null())
            for (const std::string& name : found->get<std::vector<std::string>>())
                if (!Contains(scripts, name))
                    scripts.push_back(name);
    }
    m_record = std::move(own);
    m_scripts = std::move(scripts);
}

void ScriptComponent::PostDeserialize()
{
    // Resolves the pending game-object variables: comes with the exposed variables.
}

void ScriptComponent::PostDeserializeArchetype()
{
    if (!m_scriptManager || !m_scriptManager->GetLuaState())
        return;
    // Without an environment no script can load, so a failure here ends the method, whereas the
    // try inside the loop below gives up one script and goes on.
    try
    {
        MakeEnvironment(m_scriptManager, FirstScript());
    }
    catch (const OEException& e)
    {
        if (IsGameBuild())
            throw;
        std::cout << "Script error : " << e.what() << std::endl;
        return;
    }
    for (const std::string& name : std::list<std::string>(m_scripts))
    {
        try
        {
            LoadScript(name);
            ReplaceExposeVariables(name, m_callbacks.at(name).entries[Entry::Table]);
        }
        catch (const OEException& e)
        {
            if (IsGameBuild())
                throw;
            std::cout << "Script error : " << e.what() << std::endl;
        }
    }
}

LuaRef ScriptComponent::GetEnvironment() const
{
    return m_environment ? *m_environment : LuaRef();
}

void ScriptComponent::MakeEnvironment(ScriptManager* manager, const std::string& script)
{
    // Both references are blanked before the attempt, so a failure cannot leave m_self or the
    // environment pointing at what an earlier call made.
    m_environment = std::make_shared<LuaRef>();
    m_self = LuaRef();
    try
    {
        // Thrown inside the try so that it leaves as a SCRIPT_ERROR like a failure from Lua, with
        // " from <script>" added when a script name was given.
        if (!manager || !manager->GetLuaState() || !GetOwner())
            throw std::logic_error("the script component has no script manager or owner");
        *m_environment = manager->CreateGameObjectEnvironment(GetOwner());
        m_self = LuaRef::FromValue(manager->GetLuaState(), this);
    }
    catch (const std::exception& e)
    {
        if (script.empty())
            throw OEException(OEException::SCRIPT_ERROR, e.what());
        throw ScriptFailure(e, script);
    }
}

void ScriptComponent::MakeEnvironmentIfMissing(const std::string& script)
{
    if (!m_environment)
        MakeEnvironment(m_scriptManager, script);
}

void ScriptComponent::LoadScript(const std::string& name)
{
    // A loaded name is not run again; running its chunk anew takes a cleared loaded list, as in
    // RefreshScripts.
    if (Contains(m_loadedScripts, name))
        return;
    try
    {
        if (!m_scriptManager || !m_environment)
            throw std::logic_error("the script component has no environment");
        // Filled as a local and stored at the end, so a script that fails while it is read leaves
        // neither a record nor a loaded name.
        ScriptCallbacks record;
        LuaRef& table = record.entries[Entry::Table];
        table = m_scriptManager->AddScript(*m_environment, name);
        if (!table.IsTable())
            throw OEException(OEException::SCRIPT_ERROR, table.ToString());
        // Starts after the table entry, which is set above; kNames is indexed by the same entry
        // values. The functions are captured now, so a script that later assigns another function
        // to its table keeps being called through the old one until it is reloaded.
        for (unsigned i = Entry::Initialize; i < Entry::kEntries; ++i)
        {
            // Undefined callbacks hold no registry slot: the slots in use stay few and close.
            LuaRef callback = table.Get(ScriptCallbacks::kNames[i]);
            if (!callback.IsNil())
                record.entries[i] = std::move(callback);
            record.isFunction[i] = record.entries[i].IsFunction();
        }
        // Taken after the chunk has run, so a script loaded from within that chunk gets the lower
        // serial. The counter is not reset on a reload, which keeps serials unique for the
        // component's life.
        record.serial = m_loads++;
        m_callbacks.try_emplace(name, std::move(record));
        m_loadedScripts.push_back(name);
        ReadExposeVariables(name);
    }
    catch (const std::exception& e)
    {
        throw ScriptFailure(e, name);
    }
}

void ScriptComponent::InitalizeScripts(ScriptManager* manager)
{
    m_scriptManager = manager;
    MakeEnvironment(manager, FirstScript());
    // Walks a copy, because a chunk run by LoadScript could change m_scripts. A name attached
    // through AddScript meanwhile is loaded there and needs no visit here.
    for (const std::string& name : std::list<std::string>(m_scripts))
        LoadScript(name);
}

// Order comes from the map: with b.lua attached before a.lua, the chunks run b then a, but
// callbacks run a then b. An exception from call leaves the walk, so later scripts are skipped
// unless the caller's lambda catches it.
template <typename Call>
void ScriptComponent::ForEachScript(Entry entry, Call&& call)
{
    const unsigned epoch = m_epoch;
    // Serials below this number existed at the start. With two scripts loaded, serials 0 and 1,
    // the limit is 2; one added by a callback gets 2 and waits for the next walk, even if its name
    // sorts later.
    const unsigned loaded = m_loads;
    // Between epochs the map only grows, so the iterator survives the calls; a map emptied
    // meanwhile is retired until the outermost walk ends, so the running record stays.
    struct Walk
    {
        ScriptComponent& component;
        explicit Walk(ScriptComponent& c) : component(c) { ++component.m_walks; }
        // Runs on an exception as well. Walks can nest when a callback triggers an event, so
        // retired maps are freed when the count is back at zero and no outer callback still uses
        // them.
        ~Walk()
        {
            if (--component.m_walks == 0)
                component.m_retired.clear();
        }
    } walk(*this);
    for (auto it = m_callbacks.begin(); it != m_callbacks.end(); ++it)
    {
        ScriptCallbacks& record = it->second;
        if (!record.IsFunction(entry) || record.serial >= loaded)
            continue;
        call(it->first, record);
        // Must come before the iterator advances: after a drop it points into a retired or cleared
        // map and may not be compared with m_callbacks.end().
        if (m_epoch != epoch)
            return;
    }
}

void ScriptComponent::InitializeS()
{
    InitalizeScripts(m_scriptManager);
    ForEachScript(Entry::Initialize, [&](const std::string& name, ScriptCallbacks& script) {
        try
        {
            ReplaceExposeVariables(name, script.entries[Entry::Table]);
        }
        catch (const std::exception& e)
        {
            throw ScriptFailure(e, name);
        }
    });
}

void ScriptComponent::CallInitFunction()
{
    ForEachScript(Entry::Initialize, [](const std::string& name, ScriptCallbacks& script) {
        try
        {
            script.entries[Entry::Initialize].Call();
        }
        catch (const std::exception& e)
        {
            std::cout << "Script Error : " << e.what() << std::endl;
            throw PrintedScriptError(OEException::SCRIPT_ERROR, std::string(e.what()) + " from " + name);
        }
    });
}

void ScriptComponent::PostInitialize()
{
    ForEachScript(Entry::PostInitialize, [](const std::string& name, ScriptCallbacks& script) {
        try
        {
            script.entries[Entry::PostInitialize].Call();
        }
        catch (const std::exception& e)
        {
            throw ScriptFailure(e, name);
        }
    });
}

void ScriptComponent::Update(float dt)
{
    // Null in a game build or without a script manager, and the timing calls are then skipped.
    Profiler* profiler = !IsGameBuild() && m_scriptManager ? m_scriptManager->GetProfiler() : nullptr;
    ForEachScript(Entry::Update, [&](const std::string& name, ScriptCallbacks& script) {
        if (profiler)
            profiler->ResumeSection<ScriptManager>(name);
        try
        {
            script.entries[Entry::Update].Call(dt, m_self);
        }
        catch (const std::exception& e)
        {
            // The section is closed on the failing path too, before the exception ends this
            // frame's walk.
            if (profiler)
                profiler->EndSection<ScriptManager>(name);
            throw ScriptFailure(e, name);
        }
        if (profiler)
            profiler->EndSection<ScriptManager>(name);
    });
}

void ScriptComponent::AddScript(const std::string& name)
{
    if (Contains(m_scripts, name))
        return;
    // Outside play the editor attaches the name without running any Lua; a game build goes on to
    // load it even when no game is running.
    if (!IsGameBuild() && !IsPlaying())
    {
        m_scripts.push_back(name);
        ReadExposeVariables(name);
        return;
    }
    MakeEnvironmentIfMissing(name);
    // Loading comes before attaching, so a script that fails to load is not left in the saved
    // list.
    LoadScript(name);
    m_scripts.push_back(name);
}

// Has no editor branch, unlike AddScript: the script is loaded whether or not the game runs.
void ScriptComponent::AddScriptPath(const std::string& /*path*/, const std::string& name)
{
    if (Contains(m_scripts, name))
        return;
    MakeEnvironmentIfMissing(name);
    LoadScript(name);
    m_scripts.push_back(name);
}

void ScriptComponent::RemoveScript(const std::string& name)
{
    // The loaded list is untouched, so attaching the same name again during play restores the name
    // without running the chunk a second time.
    m_scripts.remove(name);
}

void ScriptComponent::RefreshScripts()
{
    // The map has to be emptied first: LoadScript inserts with try_emplace, which would keep an
    // old record of the same name and its old callbacks.
    DropCallbacks();
    m_loadedScripts.clear();
    m_registeredEvents.assign(kRegisteredEventCount, false);
    MakeEnvironment(m_scriptManager, FirstScript());
    for (const std::string& name : std::list<std::string>(m_scripts))
        LoadScript(name);
}

void ScriptComponent::ClearScripts()
{
    if (!m_environment)
        return;
    try
    {
        // Doubles as a test of the Lua state, since it throws once that state is closed. A
        // reference that holds no table means there is nothing to release.
        if (!m_environment->IsTable())
            return;
    }
    catch (const LuaBind::LuaException&)
    {
        // Its state is closed: the environment is gone with it.
        ++m_epoch;
        m_loadedScripts.clear();
        return;
    }
    // Moved on before the environment is destroyed, so that a walk in progress stops even if that
    // call throws.
    ++m_epoch;
    m_loadedScripts.clear();
    if (!m_scriptManager || !GetOwner())
        return;
    try
    {
        m_scriptManager->DestroyGameObjectEnviroment(GetOwner());
    }
    catch (const std::exception&)
    {
        // A script's failing metamethod on GameObjects: the table is dropped anyway.
    }
}

void ScriptComponent::CleanEnvironment()
{
    // The attached names and the event flags stay; ClearScripts must run while m_environment is
    // still set, or it returns at once.
    DropCallbacks();
    ClearScripts();
    m_environment.reset();
    m_self = LuaRef();
}

template <typename E>
void ScriptComponent::Subscribe(unsigned flag, EventManager* manager, void (ScriptComponent::*handler)(E*))
{
    // The flag stops a repeated call from adding a second handler. The wrappers below use 0 to 15
    // of the 20 slots; a new event needs an index of its own, and callers of GetRegisteredEvents
    // see these positions.
    if (!m_registeredEvents[flag] && manager)
        m_listener.Register(manager, this, handler);
    m_registeredEvents[flag] = true;
}

void ScriptComponent::RegisterForResourceReady()
{
    if (EventManager* own = OwnEvents())
        m_listener.Register(own, this, &ScriptComponent::HandleResourceReadyEvent);
}

// clang-format off
void ScriptComponent::RegisterCollisionEnterEvent() { Subscribe(0, OwnEvents(), &ScriptComponent::HandleCollisionEnterEvent); }
void ScriptComponent::RegisterCollisionExitEvent() { Subscribe(1, OwnEvents(), &ScriptComponent::HandleCollisionExitEvent); }
void ScriptComponent::RegisterCollisionEvent() { Subscribe(2, OwnEvents(), &ScriptComponent::HandleCollisionStayEvent); }
void ScriptComponent::RegisterMouseUpEvent() { Subscribe(3, OwnEvents(), &ScriptComponent::HandleMouseUpEvent); }
void ScriptComponent::RegisterMouseDownEvent() { Subscribe(4, OwnEvents(), &ScriptComponent::HandleMouseDownEvent); }
void ScriptComponent::RegisterMouseOverEvent() { Subscribe(5, OwnEvents(), &ScriptComponent::HandleMouseOverEvent); }
void ScriptComponent::RegisterMouseExitEvent() { Subscribe(6, OwnEvents(), &ScriptComponent::HandleMouseExitEvent); }
void ScriptComponent::RegisterMouseEnterEvent() { Subscribe(7, OwnEvents(), &ScriptComponent::HandleMouseEnterEvent); }
void ScriptComponent::RegisterMouseClickEvent() { Subscribe(8, OwnEvents(), &ScriptComponent::HandleMouseClickEvent); }
// Flags 9 and 11 to 15 listen on the system manager, while 10 and the collision and mouse events
// listen on the owner's.
void ScriptComponent::RegisterCustomEvent() { Subscribe(9, SystemEvents(), &ScriptComponent::HandleCustomEvent); }
void ScriptComponent::RegisterPrivateCustomEvent() { Subscribe(10, OwnEvents(), &ScriptComponent::HandlePrivateCustomEvent); }
void ScriptComponent::RegisterPauseEvent() { Subscribe(11, SystemEvents(), &ScriptComponent::HandlePauseEvent); }
void ScriptComponent::RegisterUnpauseEvent() { Subscribe(12, SystemEvents(), &ScriptComponent::HandleUnpauseEvent); }
void ScriptComponent::RegisterGamepadConnectEvent() { Subscribe(13, SystemEvents(), &ScriptComponent::HandleGamepadConnect); }
void ScriptComponent::RegisterGamepadDisconnectEvent() { Subscribe(14, SystemEvents(), &ScriptComponent::HandleGamepadDisconnect); }
void ScriptComponent::RegisterWindowCloseEvent() { Subscribe(15, SystemEvents(), &ScriptComponent::HandleWindowClose); }
// clang-format on

void ScriptComponent::Notify(Entry entry)
{
    // The catch sits inside the lambda, so a failure ends one script's call and not the walk.
    ForEachScript(entry, [entry](const std::string&, ScriptCallbacks& script) {
        try
        {
            script.entries[entry].Call();
        }
        catch (const std::exception&)
        {
            // A failing callback is dropped; the next script runs.
        }
    });
}

template <typename E>
void ScriptComponent::Notify(Entry entry, E* event)
{
    ForEachScript(entry, [entry, event](const std::string&, ScriptCallbacks& script) {
        // The argument is scoped to this block, so it expires when the callback returns and also
        // when it throws.
        try
        {
            // Events are pooled: what a script keeps of one must not read the next.
            LuaBind::ExpiringRef argument(script.entries[entry].State(), event);
            script.entries[entry].Call(argument.Value());
        }
        catch (const std::exception&)
        {
            // A failing callback is dropped; the next script runs.
        }
    });
}

// clang-format off
void ScriptComponent::HandleCollisionEnterEvent(CollisionEnterEvent* event) { Notify(Entry::OnCollisionEnter, event); }
void ScriptComponent::HandleCollisionStayEvent(CollisionEvent* event) { Notify(Entry::OnCollisionStay, event); }
void ScriptComponent::HandleCollisionExitEvent(CollisionExitEvent* event) { Notify(Entry::OnCollisionExit, event); }
void ScriptComponent::HandleMouseUpEvent(MouseUpEvent*) { Notify(Entry::OnMouseUp); }
void ScriptComponent::HandleMouseDownEvent(MouseDownEvent*) { Notify(Entry::OnMouseDown); }
void ScriptComponent::HandleMouseOverEvent(MouseOverEvent*) { Notify(Entry::OnMouseOver); }
void ScriptComponent::HandleMouseExitEvent(MouseExitEvent*) { Notify(Entry::OnMouseExit); }
void ScriptComponent::HandleMouseEnterEvent(MouseEnterEvent*) { Notify(Entry::OnMouseEnter); }
void ScriptComponent::HandleMouseClickEvent(MouseClickEvent*) { Notify(Entry::OnMouseClick); }
void ScriptComponent::HandlePrivateCustomEvent(PrivateCustomEvent* event) { Notify(Entry::OnPrivateCustomEvent, event); }
void ScriptComponent::HandlePauseEvent(PauseEvent*) { Notify(Entry::OnPauseEvent); }
void ScriptComponent::HandleUnpauseEvent(UnpauseEvent*) { Notify(Entry::OnUnpauseEvent); }
void ScriptComponent::HandleGamepadConnect(GamepadConnectEvent* event) { Notify(Entry::OnGamepadConnect, event); }
void ScriptComponent::HandleGamepadDisconnect(GamepadDisconnectEvent* event) { Notify(Entry::OnGamepadDisconnect, event); }
// clang-format on

void ScriptComponent::HandleCustomEvent(CustomEvent* event)
{
    // The subscription lasts while the component is disabled, so the state is tested at delivery;
    // the other handlers here do not ask for it.
    if (GetIfEnabled())
        Notify(Entry::OnCustomEvent, event);
}

void ScriptComponent::HandleWindowClose(WindowCloseEvent*)
{
    // In a game build the inner catch rethrows out of the walk, so the remaining scripts are
    // skipped and the failure is passed to the script manager here instead of travelling up
    // through the event dispatch.
    try
    {
        ForEachScript(Entry::OnWindowClose, [](const std::string& name, ScriptCallbacks& script) {
            try
            {
                script.entries[Entry::OnWindowClose].Call();
            }
            catch (const std::exception& e)
            {
                if (IsGameBuild())
                    throw ScriptFailure(e, name);
                // The file keeps the last failure of the walk.
                std::ofstream("ScriptError.txt", std::ios::trunc) << e.what() << " from " << name << '\n';
            }
        });
    }
    catch (const OEException&)
    {
        // The game program's frame runs on: the failure is reported as the frame's error.
        if (m_scriptManager)
            m_scriptManager->ReportScriptError(std::current_exception());
    }
}

void ScriptComponent::HandleResourceReadyEvent(ResourceReadyEvent*)
{
    // Binds the pending resource variables waiting for the resource: comes with the
    // exposed variables.
}
}
