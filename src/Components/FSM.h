#pragma once

#include "Components/Component.h"
#include "Components/FSMState.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace OrvaneEngine
{
class FSMSystem;

// A finite state machine whose states are Lua scripts. Each state may define Initialize,
// PostInitialize, OnEnter, OnUpdate, OnExit and CreateConditions (called with this
// component); its conditions are functions that lead to other states. Saved as data: the
// state names, their scripts and the start state. The operations that run scripts need the
// FSM system's Lua state. Main thread only.
class FSM : public Component
{
public:
    FSM() = default;
    FSM(const FSM&) = delete;
    FSM& operator=(const FSM&) = delete;

    void Initialize() override;
    void Destroy() override;
    // "NameMap", "Scripts", "StartState" (the start state's name, "" for none) and
    // "StateNameList".
    json Serialize() const override;
    // Replaces the states by the document's; none is loaded. What is missing is skipped.
    void Deserialize(const json& record) override;

    // Loads a script not in the scripts list as a new state named after it.
    void AddState(const std::string& script);
    // Drops the name from the scripts list, and the state of that name with its links and
    // conditions; a name that is no state changes nothing else.
    void RemoveState(const std::string& name);
    // Drops the loaded list and the object's global table.
    void ClearStates();
    void ChangeStateName(const std::string& oldName, const std::string& newName);
    void SetStartingState(const std::string& name);
    void LinkStates(const std::string& from, const std::string& to);
    // From a state's CreateConditions: a condition of the current state leading to target.
    void CreateCondition(LuaBind::LuaRef condition, const std::string& target);

    // The environment, every state script loaded, the start state current.
    void InitalizeStates(FSMSystem* system);
    // InitalizeStates, then every state's Initialize; prints each state's index.
    void InitializeS();
    void PostInitialize();
    // Every state's CreateConditions, each with its state current.
    void InitializeConditions();
    // OnEnter once after a change, OnUpdate, then the conditions in order: the first that
    // holds runs OnExit and makes its target current. Callback errors throw OEException
    // SCRIPT_ERROR "Script error : <what>"; a condition's error leaves as the binding's.
    void Update(float dt);

    LuaBind::LuaRef GetEnvironment() const;
    void SetFSMSystem(FSMSystem* system) { m_fsmSystem = system; }
    FSMSystem* GetFSMSystem() const { return m_fsmSystem; }

    const std::map<std::string, unsigned>& GetNameToIndex() const { return m_nameToIndex; }
    const std::map<unsigned, FSMState>& GetStates() const { return m_states; }
    const std::map<std::string, std::string>& GetNameMap() const { return m_nameMap; }
    const std::map<unsigned, std::vector<LuaBind::LuaRef>>& GetConditions() const { return m_conditions; }
    const std::map<unsigned, std::vector<unsigned>>& GetLinks() const { return m_links; }
    const std::list<std::string>& GetScripts() const { return m_scripts; }
    const std::list<std::string>& GetLoadedScripts() const { return m_loaded; }
    unsigned GetCurrentState() const { return m_current; }
    unsigned GetStartState() const { return m_start; }
    bool GetIfEntering() const { return m_entering; }

private:
    // The states, their names, scripts, conditions and links, and the loaded list.
    void ClearData();
    // The state script's table and callbacks; nils when it is loaded already. Errors throw
    // OEException SCRIPT_ERROR with the failure's text.
    FSMState::Entries LoadState(const std::string& script);
    // Calls the state's callback with this component when it is a function.
    void CallState(unsigned index, FSMState::Entry entry);
    template <typename Visit>
    void ForEachState(FSMState::Entry entry, Visit&& visit);
    // The first name mapped to the index; null when none.
    const std::string* NameOf(unsigned index) const;

    std::map<std::string, unsigned> m_nameToIndex;
    std::map<unsigned, FSMState> m_states;
    std::map<std::string, std::string> m_nameMap;
    std::map<unsigned, std::vector<LuaBind::LuaRef>> m_conditions;
    std::map<unsigned, std::vector<unsigned>> m_links;
    std::list<std::string> m_scripts;
    std::list<std::string> m_loaded;
    std::shared_ptr<LuaBind::LuaRef> m_environment;
    // This component as the state scripts see it.
    LuaBind::LuaRef m_self;
    unsigned m_nextIndex = 0;
    unsigned m_current = 0;
    bool m_entering = true;
    unsigned m_start = 0;
    FSMSystem* m_fsmSystem = nullptr;
};
}
