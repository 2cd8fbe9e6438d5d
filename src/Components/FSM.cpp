/*
 * Runs a state machine whose states are Lua tables. Names map to numbers in m_nameToIndex, and
 * states, conditions and links are kept under those numbers. Deserialize supplies names and
 * scripts, InitalizeStates loads the scripts, and InitializeConditions then lets the states
 * register their conditions. After that Update drives the current state and pairs condition i of
 * that state with link i to choose the next one.
 */
#include "Components/FSM.h"

#include "Core/JsonRead.h"
#include "Core/OEException.h"
#include "System/General/FSMSystem.h"
#include "System/Script/ScriptEnvironment.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>

namespace OrvaneEngine
{
using LuaBind::LuaRef;

namespace
{
bool Contains(const std::list<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

void NameNotFound()
{
    std::cout << "State Name Not Found" << std::endl;
}
}

void FSM::Initialize()
{
    m_nextIndex = 0;
    m_current = 0;
    m_start = 0;
    m_entering = true;
}

// Leaves m_scripts, the environment and m_nextIndex alone; Deserialize resets the counter itself
// to number states from 0 again.
void FSM::ClearData()
{
    m_states.clear();
    m_nameToIndex.clear();
    m_nameMap.clear();
    m_conditions.clear();
    m_links.clear();
    m_loaded.clear();
}

void FSM::Destroy()
{
    ClearData();
    ClearStates();
    m_environment.reset();
    m_self = LuaRef();
    m_scripts.clear();
}

const std::string* FSM::NameOf(unsigned index) const
{
    for (const auto& [name, stateIndex] : m_nameToIndex)
        if (stateIndex == index)
            return &name;
    return nullptr;
}

// Names are written in m_nameMap's sorted order, and loading numbers them in that order, so
// indices can change over a save. Walk 0 and Idle 1 are saved as Idle, Walk and come back as Idle
// 0, Walk 1. The start state is therefore written by name.
json FSM::Serialize() const
{
    json document = json::object();
    document["Scripts"] = json(m_scripts);
    document["NameMap"] = json::object();
    document["StateNameList"] = json::array();
    for (const auto& [name, script] : m_nameMap)
    {
        document["NameMap"][name] = script;
        document["StateNameList"].push_back(name);
    }
    // Nothing needs a loaded state to be saved.
    const std::string* start = NameOf(m_start);
    document["StartState"] = start ? *start : std::string();
    return document;
}

void FSM::Deserialize(const json& record)
{
    // The old states go before the record is looked at, so a record that is not an object leaves
    // an empty machine.
    m_nextIndex = 0;
    m_current = 0;
    ClearStates();
    ClearData();
    m_scripts.clear();
    m_start = 0;
    if (!record.is_object())
        return;
    if (record.contains("Scripts"))
        for (const std::string& script : ReadValue<std::vector<std::string>>(record, "Scripts"))
            m_scripts.push_back(script);
    const auto nameMap = record.find("NameMap");
    if (record.contains("StateNameList"))
        for (const std::string& name : ReadValue<std::vector<std::string>>(record, "StateNameList"))
        {
            std::string script;
            // A name without an entry in NameMap still becomes a state name, with an empty script.
            if (nameMap != record.end() && nameMap->is_object() && nameMap->contains(name))
            {
                try
                {
                    script = ReadValue<std::string>(*nameMap, name.c_str());
                }
                catch (const json::exception&)
                {
                    RethrowUnder("NameMap");
                }
            }
            m_nameMap[name] = script;
            // Numbers follow the list; a name listed twice keeps the later one, so A, B, A gives A
            // 2 and B 1.
            m_nameToIndex[name] = m_nextIndex++;
        }
    if (record.contains("StartState"))
    {
        const auto start = m_nameToIndex.find(ReadValue<std::string>(record, "StartState"));
        m_start = start == m_nameToIndex.end() ? 0 : start->second;
    }
}

FSMState::Entries FSM::LoadState(const std::string& script)
{
    FSMState::Entries entries;
    if (Contains(m_loaded, script))
        return entries;
    try
    {
        if (!m_fsmSystem)
            throw OEException(OEException::NOT_FOUND, "Fail To Add Script");
        // A reference into entries, so the loaded table is kept in the Table slot as well as read
        // from.
        LuaRef& table = entries[FSMState::Table];
        table = m_fsmSystem->LoadScript(script, LuaRef());
        if (!table.IsTable())
            throw OEException(OEException::SCRIPT_ERROR, "");
        // Starts past Table, whose kNames entry is null. Callbacks are not checked here; CallState
        // tests for a function before it calls.
        for (unsigned i = FSMState::Initialize; i < FSMState::kEntries; ++i)
            entries[i] = table.Get(FSMState::kNames[i]);

        // Named as the first state that maps to the script, else after the script itself.
        std::string name = script;
        unsigned index = 0;
        // The search runs in name order and one script makes one state: if Idle and Rest share a
        // script, it is stored under Idle's index.
        const auto mapped = std::find_if(m_nameMap.begin(), m_nameMap.end(),
                                         [&](const auto& entry) { return entry.second == script; });
        const auto indexed = mapped == m_nameMap.end() ? m_nameToIndex.end() : m_nameToIndex.find(mapped->first);
        if (indexed != m_nameToIndex.end())
        {
            name = indexed->first;
            index = indexed->second;
        }
        else
            index = m_nextIndex++;
        m_states.emplace(index, FSMState{name, entries});
    }
    catch (const std::exception& e)
    {
        // Only the text of the failure goes on; its own error code is replaced by SCRIPT_ERROR.
        throw OEException(OEException::SCRIPT_ERROR, e.what());
    }
    // Listed only after everything above succeeded, so a script that failed can be tried again.
    m_loaded.push_back(script);
    return entries;
}

void FSM::AddState(const std::string& script)
{
    if (Contains(m_scripts, script))
        return;
    // Loaded first, so that a throw leaves the script out of m_scripts and the name maps.
    LoadState(script);
    m_scripts.push_back(script);
    // For a script no name maps to yet, LoadState took m_nextIndex and moved it on, so one less is
    // the state's index: from 3 the state is stored under 3 and the counter stands at 4.
    m_nameToIndex.insert_or_assign(script, m_nextIndex - 1);
    m_nameMap.insert_or_assign(script, script);
}

void FSM::RemoveState(const std::string& name)
{
    m_scripts.remove(name);
    const auto found = m_nameToIndex.find(name);
    if (found == m_nameToIndex.end())
        return;
    // Removal does not lower m_nextIndex, so the next state added does not take this number or the
    // links other states hold to it.
    const unsigned index = found->second;
    m_nameMap.erase(name);
    m_conditions.erase(index);
    m_links.erase(index);
    m_states.erase(index);
    m_nameToIndex.erase(found);
}

// Leaves m_states and the name maps in place; Destroy and Deserialize pair it with ClearData for
// those.
void FSM::ClearStates()
{
    UnloadEnvironment(
        m_environment, [this] { m_loaded.clear(); },
        [this] {
            if (m_fsmSystem && GetOwner())
                m_fsmSystem->DestroyGameObjectEnviroment(GetOwner());
        });
}

// Only the name moves. The index stays, so links, conditions, the start state and the current
// state need no change. Renaming a state to its present name is refused as already used.
void FSM::ChangeStateName(const std::string& oldName, const std::string& newName)
{
    const auto found = m_nameToIndex.find(oldName);
    if (found == m_nameToIndex.end())
        return NameNotFound();
    if (m_nameToIndex.count(newName))
    {
        std::cout << "New State Name Used" << std::endl;
        return;
    }
    const unsigned index = found->second;
    m_nameToIndex.erase(found);
    m_nameToIndex.emplace(newName, index);
    const auto script = m_nameMap.find(oldName);
    m_nameMap[newName] = script == m_nameMap.end() ? std::string() : script->second;
    m_nameMap.erase(oldName);
    if (const auto state = m_states.find(index); state != m_states.end())
        state->second.name = newName;
}

void FSM::SetStartingState(const std::string& name)
{
    const auto found = m_nameToIndex.find(name);
    if (found == m_nameToIndex.end())
        return NameNotFound();
    m_start = found->second;
}

void FSM::LinkStates(const std::string& from, const std::string& to)
{
    const auto source = m_nameToIndex.find(from);
    const auto target = m_nameToIndex.find(to);
    if (source == m_nameToIndex.end() || target == m_nameToIndex.end())
        return NameNotFound();
    // Duplicates are kept, because Update finds a link by its position.
    m_links[source->second].push_back(target->second);
    std::cout << "Link " << to << "to " << from << std::endl;
}

void FSM::CreateCondition(LuaRef condition, const std::string& target)
{
    if (!m_nameToIndex.count(target))
    {
        std::cout << "State: " << target << " Does Not Exists" << std::endl;
        return;
    }
    // Conditions and links stay in step: both or neither.
    const auto state = m_states.find(m_current);
    if (state == m_states.end() || !m_nameToIndex.count(state->second.name))
        return NameNotFound();
    const std::string from = state->second.name;
    m_conditions[m_current].push_back(std::move(condition));
    // Both names were checked above, so this does not turn back after the condition has been
    // added.
    LinkStates(from, target);
    std::cout << "Condition Created" << std::endl;
}

void FSM::InitalizeStates(FSMSystem* system)
{
    // Set first: the loads go through it.
    m_fsmSystem = system;
    m_environment = std::make_shared<LuaRef>();
    m_self = LuaRef();
    if (system && system->GetLuaState())
    {
        *m_environment = system->CreateGameObjectEnvironment(GetOwner());
        m_self = LuaRef::FromValue(system->GetLuaState(), this);
    }
    m_current = 0;
    // Walks a copy, so the loop stays valid if a script changes m_scripts while it loads.
    for (const std::string& script : std::list<std::string>(m_scripts))
        LoadState(script);
    m_entering = true;
    m_current = m_start;
}

// A missing state or callback is no error: the call simply does nothing, which lets scripts define
// only the callbacks they need.
void FSM::CallState(unsigned index, FSMState::Entry entry)
{
    const auto state = m_states.find(index);
    if (state == m_states.end())
        return;
    // A copy: the callback may change the states.
    const LuaRef callback = state->second.entries[entry];
    if (!callback.IsFunction())
        return;
    try
    {
        callback.Call(m_self);
    }
    catch (const std::exception& e)
    {
        throw OEException(OEException::SCRIPT_ERROR, std::string("Script error : ") + e.what());
    }
}

template <typename Visit>
void FSM::ForEachState(FSMState::Entry entry, Visit&& visit)
{
    // Indices are collected first because a callback may add or remove states, which would upset a
    // direct walk of m_states. If state 0 removes state 1, the second check skips 1 and goes on to
    // 2; states added meanwhile are not visited.
    std::vector<unsigned> indices;
    for (const auto& [index, state] : m_states)
        if (state.entries[entry].IsFunction())
            indices.push_back(index);
    for (unsigned index : indices)
        if (m_states.count(index))
            visit(index);
}

void FSM::InitializeS()
{
    // Needs SetFSMSystem beforehand: without a system, loading a script throws.
    InitalizeStates(m_fsmSystem);
    ForEachState(FSMState::Initialize, [this](unsigned index) { CallState(index, FSMState::Initialize); });
    for (const auto& [name, index] : m_nameToIndex)
        std::cout << "State: " << name << ": " << index << std::endl;
}

void FSM::PostInitialize()
{
    ForEachState(FSMState::PostInitialize, [this](unsigned index) { CallState(index, FSMState::PostInitialize); });
}

void FSM::InitializeConditions()
{
    // The destructor puts the current state back even when a callback throws.
    struct Restore
    {
        unsigned& current;
        unsigned saved;
        ~Restore() { current = saved; }
    } restore{m_current, m_current};
    ForEachState(FSMState::CreateConditions, [this](unsigned index) {
        // CreateCondition takes m_current as the source state, so it has to be set before the
        // callback runs.
        m_current = index;
        CallState(index, FSMState::CreateConditions);
    });
}

void FSM::Update(float /*dt*/)
{
    if (m_entering)
    {
        CallState(m_current, FSMState::OnEnter);
        // Cleared after the call, so an OnEnter that throws runs again at the next update.
        m_entering = false;
    }
    CallState(m_current, FSMState::OnUpdate);
    const unsigned state = m_current;
    for (std::size_t i = 0;; ++i)
    {
        // Looked up afresh on each turn, since a condition may change m_conditions and leave an
        // iterator or reference stale.
        const auto conditions = m_conditions.find(state);
        if (conditions == m_conditions.end() || i >= conditions->second.size())
            return;
        const LuaRef condition = conditions->second[i];
        if (!condition.IsFunction())
        {
            std::cout << "Come on! Condition Function need to be function la" << std::endl;
            // The skipped entry still counts in i, so later conditions keep their own links.
            continue;
        }
        if (!condition().Cast<bool>())
            continue;
        // Runs before m_current moves, so OnExit still sees the old state as current.
        CallState(state, FSMState::OnExit);
        const auto links = m_links.find(state);
        // With links 2 and 5, condition 1 leads to state 5. If there is no link at i, the state
        // stays current and is entered again.
        if (links != m_links.end() && i < links->second.size())
            m_current = links->second[i];
        // The new state's OnEnter runs at the next update.
        m_entering = true;
        return;
    }
}

LuaRef FSM::GetEnvironment() const
{
    return m_environment ? *m_environment : LuaRef();
}
}
