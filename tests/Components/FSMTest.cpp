// State machines: their data and editing without a Lua state, as the engine keeps them,
// and their running through the seam that hands the FSM system the script manager's state.
#include "Components/FSM.h"
#include "System/General/FSMSystem.h"

#include "Support/StateMachineFixture.h"

#include <nlohmann/json.hpp>

using namespace OrvaneEngine;
using namespace OrvaneTest;
using LuaBind::LuaRef;

namespace
{
// A state's index is its place in StateNameList, so Idle is 0 and Walk is 1, and links and state
// records are keyed by these numbers. The scripts need not exist on disk until something loads a
// state.
const char* const kTwoStates = R"({"Scripts": ["Idle.lua", "Walk.lua"], "StateNameList": ["Idle", "Walk"],
    "NameMap": {"Idle": "Idle.lua", "Walk": "Walk.lua"}, "StartState": "Idle"})";

class StateMachines : public StateMachineFixture
{
protected:
    // What the editing and running print, with the code of what it throws.
    template <typename Call>
    std::string Output(Call&& call)
    {
        // If the call throws, the capture is still open when the exception leaves, and whoever
        // catches it must fetch the captured text before anything captures again.
        testing::internal::CaptureStdout();
        call();
        return testing::internal::GetCapturedStdout();
    }
    template <typename Call>
    static std::pair<int, std::string> Thrown(Call&& call)
    {
        // Only the engine's own exception is turned into a value. Any other type passes through
        // and fails the test, and a call that throws nothing gives {0, ""}.
        try
        {
            call();
        }
        catch (const OEException& e)
        {
            return {e.code(), e.what()};
        }
        return {0, ""};
    }
};

TEST_F(StateMachines, ADocumentGivesIndicesAndNoStateRecords)
{
    const json one = json::parse(R"({"Scripts": ["Idle.lua"], "StateNameList": ["Idle"],
                                     "NameMap": {"Idle": "Idle.lua"}, "StartState": "Idle"})");
    // Reading a document fills the name tables but loads no script, which is why the records stay
    // empty while the index and the start state are already known.
    fsm->Deserialize(one);
    EXPECT_EQ(fsm->GetNameToIndex(), (std::map<std::string, unsigned>{{"Idle", 0}}));
    EXPECT_EQ(fsm->GetStartState(), 0u);
    EXPECT_TRUE(fsm->GetStates().empty());
    // Saved without a loaded state.
    EXPECT_EQ(fsm->Serialize(), one);

    fsm->Deserialize(json::parse(kTwoStates));
    fsm->SetStartingState("Walk");
    json saved = json::parse(kTwoStates);
    saved["StartState"] = "Walk";
    EXPECT_EQ(fsm->Serialize(), saved);

    // The cases run on one machine in turn, so they also show that reading replaces what was
    // there: after the machine with A and B, the document without states must save with no trace
    // of either.
    const struct
    {
        const char* document;
        const char* saved;
    } cases[] = {
        // A state without a script in the name map gets "".
        {R"({"Scripts": [], "StateNameList": ["Lost"], "NameMap": {}, "StartState": "Lost"})",
         R"({"Scripts": [], "StateNameList": ["Lost"], "NameMap": {"Lost": ""}, "StartState": "Lost"})"},
        // A start that is no state: the first index.
        {R"({"Scripts": [], "StateNameList": ["A", "B"], "NameMap": {"A": "a.lua", "B": "b.lua"}, "StartState": "C"})",
         R"({"Scripts": [], "StateNameList": ["A", "B"], "NameMap": {"A": "a.lua", "B": "b.lua"}, "StartState": "A"})"},
        // No states: no start name.
        {R"({"Scripts": [], "StateNameList": [], "NameMap": {}, "StartState": ""})",
         R"({"Scripts": [], "StateNameList": [], "NameMap": {}, "StartState": ""})"},
        // A placeholder's record: a fresh machine.
        {R"({"AttachedID": 0, "ID": 0, "Enabled": true})",
         R"({"Scripts": [], "StateNameList": [], "NameMap": {}, "StartState": ""})"},
    };
    for (const auto& c : cases)
    {
        fsm->Deserialize(json::parse(c.document));
        EXPECT_EQ(fsm->Serialize(), json::parse(c.saved)) << c.document;
    }
    // A missing key is tolerated, as the placeholder's record shows, but a key of the wrong type
    // is not.
    EXPECT_THROW(fsm->Deserialize(json::parse(R"({"StateNameList": "Idle"})")), json::type_error);
}

TEST_F(StateMachines, EditingSaysWhatItCannotDo)
{
    fsm->Deserialize(json::parse(kTwoStates));
    // All these edits hit the same machine one after the other. The whole document is compared
    // only after the loop, so an edit that printed its refusal but changed something would still
    // be caught there.
    const struct
    {
        std::function<void()> edit;
        const char* printed;
    } cases[] = {
        {[&] { fsm->ChangeStateName("Run", "Rest"); }, "State Name Not Found\n"},
        {[&] { fsm->ChangeStateName("Idle", "Walk"); }, "New State Name Used\n"},
        {[&] { fsm->SetStartingState("Run"); }, "State Name Not Found\n"},
        {[&] { fsm->LinkStates("Idle", "Run"); }, "State Name Not Found\n"},
        {[&] { fsm->CreateCondition(LuaRef(), "Run"); }, "State: Run Does Not Exists\n"},
        {[&] { fsm->CreateCondition(LuaRef(), "Walk"); }, "State Name Not Found\n"}, // no state is loaded
    };
    for (const auto& c : cases)
        EXPECT_EQ(Output(c.edit), c.printed);
    EXPECT_EQ(fsm->Serialize(), json::parse(kTwoStates)) << "nothing changed";
    EXPECT_TRUE(fsm->GetLinks().empty());
    EXPECT_TRUE(fsm->GetConditions().empty());

    // The printed line names the target first, while the stored link runs from source to target:
    // Walk is 1 and Idle is 0, giving {1: [0]}.
    EXPECT_EQ(Output([&] { fsm->LinkStates("Walk", "Idle"); }), "Link Idleto Walk\n");
    EXPECT_EQ(fsm->GetLinks(), (std::map<unsigned, std::vector<unsigned>>{{1, {0}}}));
    // Renaming keeps the state's place in the list and its script: "Rest" takes over index 0 and
    // still maps to Idle.lua.
    EXPECT_EQ(Output([&] { fsm->ChangeStateName("Idle", "Rest"); }), "");
    EXPECT_EQ(Output([&] { fsm->SetStartingState("Walk"); }), "");
    EXPECT_EQ(fsm->Serialize(), json::parse(R"({"Scripts": ["Idle.lua", "Walk.lua"], "StateNameList": ["Rest", "Walk"],
        "NameMap": {"Rest": "Idle.lua", "Walk": "Walk.lua"}, "StartState": "Walk"})"));
}

TEST_F(StateMachines, RemovingANameThatIsNoStateChangesOnlyTheScriptList)
{
    fsm->Deserialize(json::parse(kTwoStates));
    Output([&] { fsm->LinkStates("Idle", "Walk"); });
    // The argument is matched against the script list and the state names separately, so a
    // script's file name shortens the list and leaves the state that uses it in place.
    fsm->RemoveState("Idle.lua"); // a script name, no state name
    EXPECT_EQ(fsm->GetScripts(), std::list<std::string>{"Walk.lua"});
    EXPECT_EQ(fsm->GetNameToIndex(), (std::map<std::string, unsigned>{{"Idle", 0}, {"Walk", 1}}));
    EXPECT_EQ(fsm->GetLinks(), (std::map<unsigned, std::vector<unsigned>>{{0, {1}}}));
    EXPECT_EQ(fsm->GetNameMap().size(), 2u);
    fsm->RemoveState("Idle");
    // Walk keeps index 1 after Idle is gone. Indices are not closed up, since links and records
    // refer to states by number, and the link that started at 0 goes with its state.
    EXPECT_EQ(fsm->GetNameToIndex(), (std::map<std::string, unsigned>{{"Walk", 1}}));
    EXPECT_TRUE(fsm->GetLinks().empty());
    EXPECT_EQ(fsm->GetNameMap().count("Idle"), 0u);
}

TEST_F(StateMachines, LoadingAStateWithoutALuaStateIsAnError)
{
    WriteScript("Idle.lua", "function OnEnter(fsm) end");
    // The empty reference stands for having no Lua state. The system reports NOT_FOUND, whereas
    // AddState below gives the same message under SCRIPT_ERROR, so the code tells which layer was
    // asked.
    EXPECT_EQ(Thrown([&] { system.LoadScript("Idle.lua", LuaRef()); }),
              (std::pair<int, std::string>{OEException::NOT_FOUND, "Fail To Add Script"}));
    EXPECT_EQ(Thrown([&] { fsm->AddState("Idle.lua"); }),
              (std::pair<int, std::string>{OEException::SCRIPT_ERROR, "Fail To Add Script"}));
    fsm->SetFSMSystem(nullptr);
    EXPECT_EQ(Thrown([&] { fsm->AddState("Idle.lua"); }),
              (std::pair<int, std::string>{OEException::SCRIPT_ERROR, "Fail To Add Script"}));
    // A failed add must leave nothing behind, neither the script's name nor a half-made state
    // record.
    EXPECT_TRUE(fsm->GetScripts().empty());
    EXPECT_TRUE(fsm->GetStates().empty());
    // The start passes run through the machines all the same, and fail the same way.
    fsm->SetFSMSystem(&system);
    fsm->Deserialize(json::parse(kTwoStates));
    EXPECT_EQ(Thrown([&] { system.InitializeScripts(); }).second, "Fail To Add Script");
}

TEST_F(StateMachines, LevelsAndArchetypesHoldingMachinesSave)
{
    fsm->Deserialize(json::parse(kTwoStates));
    // The level is saved before and after being loaded from its own section, and the two must be
    // equal, so a machine survives the round trip with no state loaded.
    const std::string level = Saved();
    json section;
    factory.Serialize(section);
    EXPECT_EQ(section["Factory"]["FSM"]["Data_1"]["StartState"], "Idle");
    factory.Deserialize(section);
    EXPECT_EQ(Saved(), level);
    json archetype;
    factory.GetGameObject(0)->SerializeAsArchetype(archetype, false);
    EXPECT_EQ(archetype["Components"]["FSM"]["StateNameList"], json({"Idle", "Walk"}));
}

// Given a Lua state, the machines run their state scripts.
class RunningStateMachines : public StateMachines
{
protected:
    RunningStateMachines()
    {
        UseScriptState();
        // The log table must exist before any state script runs, because the hooks append to it.
        // EXPECT is used since a fatal assertion cannot return from a constructor.
        EXPECT_EQ(Run("log = {}"), "");
        // The first condition returns false and the second returns 1, which counts as true in Lua.
        // Each writes to the log, so the tests can see which were asked and in what order.
        WriteScript("Idle.lua", R"(
            local function note(what) log[#log + 1] = 'Idle.' .. what end
            function Initialize(fsm) note('Initialize') end
            function PostInitialize(fsm) note('PostInitialize') end
            function CreateConditions(fsm)
                fsm:CreateCondition(function() note('first'); return false end, 'Walk')
                fsm:CreateCondition(function() note('second'); return 1 end, 'Walk')
            end
            function OnEnter(fsm) note('OnEnter') end
            function OnUpdate(fsm) note('OnUpdate') end
            function OnExit(fsm) note('OnExit') end
        )");
        // This script leaves out most hooks, and a missing hook is passed over without an error.
        // The global "failing" is nil until a test sets it, and level 0 keeps the script's
        // position out of the error message.
        WriteScript("Walk.lua", R"(
            function OnEnter(fsm) log[#log + 1] = 'Walk.OnEnter' end
            function OnUpdate(fsm) if failing then error('stumbled', 0) end log[#log + 1] = 'Walk.OnUpdate' end
        )");
        fsm->Deserialize(json::parse(kTwoStates));
    }
    // The log so far, emptied.
    std::string Log()
    {
        // Reading empties the table, so each call reports only what ran since the previous one.
        const std::string text = Text("table.concat(log, ' ')");
        EXPECT_EQ(Run("log = {}"), "");
        return text;
    }
    // The order matters: the first pass loads the states, and conditions can be created only once
    // a state is loaded, as the editing test shows by being refused.
    void Start()
    {
        system.InitializeScripts();
        system.InitializeConditions();
        system.PostInitializeScripts();
    }
};

TEST_F(RunningStateMachines, TheFirstConditionThatHoldsMovesToItsTargetAtTheNextUpdate)
{
    // Both conditions lead to Walk, so the link is made and printed twice, and the stored list
    // keeps the duplicate as {0: [1, 1]}.
    EXPECT_EQ(Output([&] { Start(); }), "State: Idle: 0\nState: Walk: 1\n"
                                        "Link Walkto Idle\nCondition Created\nLink Walkto Idle\nCondition Created\n");
    EXPECT_EQ(Log(), "Idle.Initialize Idle.PostInitialize");
    EXPECT_EQ(fsm->GetLinks(), (std::map<unsigned, std::vector<unsigned>>{{0, {1, 1}}}));
    fsm->Update(0.1f);
    // Idle leaves within the update whose condition held, but Walk's OnEnter waits for the next
    // one. In between, the current state is already 1 and the entering flag is set.
    EXPECT_EQ(Log(), "Idle.OnEnter Idle.OnUpdate Idle.first Idle.second Idle.OnExit");
    EXPECT_EQ(fsm->GetCurrentState(), 1u);
    EXPECT_TRUE(fsm->GetIfEntering());
    fsm->Update(0.1f);
    EXPECT_EQ(Log(), "Walk.OnEnter Walk.OnUpdate");
    EXPECT_EQ(fsm->GetStates().at(1).name, "Walk");
    // Saved as it was read: running changes no data.
    EXPECT_EQ(fsm->Serialize(), json::parse(kTwoStates));
}

TEST_F(RunningStateMachines, ScriptErrorsAndConditionsThatAreNoFunctions)
{
    Output([&] { Start(); });
    // This update carries the machine from Idle to Walk, so that the next one reaches Walk's
    // OnUpdate, where the error is raised.
    fsm->Update(0.0f);
    ASSERT_EQ(Run("failing = true"), "");
    const auto [code, message] = Thrown([&] { fsm->Update(0.0f); });
    EXPECT_EQ(code, OEException::SCRIPT_ERROR);
    EXPECT_EQ(message, "Script error : stumbled");
    ASSERT_EQ(Run("failing = false"), "");

    // A condition that is no function is passed over with a line; one that fails leaves
    // with the binding's error.
    fsm->Deserialize(json::parse(kTwoStates));
    // The new Idle script has no OnEnter or OnUpdate, so the update goes straight to its
    // conditions: a number first, then a function that fails.
    WriteScript("Idle.lua", R"(
        function CreateConditions(fsm)
            fsm:CreateCondition(5, 'Walk')
            fsm:CreateCondition(function() error('condition failed', 0) end, 'Walk')
        end)");
    Output([&] { Start(); });
    std::string printed;
    // When Output throws, its assignment never happens and the capture stays open, so the handlers
    // fetch the text themselves. The engine's exception is caught first to tell it apart from the
    // binding's.
    try
    {
        printed = Output([&] { fsm->Update(0.0f); });
        ADD_FAILURE() << "the failing condition did not throw";
    }
    catch (const OEException&)
    {
        ADD_FAILURE() << "a condition's error is the binding's";
        testing::internal::GetCapturedStdout();
    }
    catch (const std::exception& e)
    {
        printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string(e.what()).find("condition failed"), std::string::npos) << e.what();
    }
    // The text comes from the update and not from Start, so a condition's type is checked when it
    // is asked, not when it is created.
    EXPECT_EQ(printed, "Come on! Condition Function need to be function la\n");
}

TEST_F(RunningStateMachines, StateTablesHaveAGlobalTableOfTheirOwn)
{
    // This global shares its name with the script below. If states were stored as plain globals,
    // loading Input.lua would overwrite it and the marker would be lost.
    ASSERT_EQ(Run("Input = {marker = 1}"), "");
    WriteScript("Input.lua", "function Initialize(fsm) log[#log + 1] = 'input state' end");
    Output([&] { fsm->AddState("Input.lua"); });
    // A state added by script is named after the whole file name and takes the next index, 2 after
    // Idle and Walk. Its table under FSMStates drops the extension.
    EXPECT_EQ(fsm->GetNameToIndex().at("Input.lua"), 2u);
    EXPECT_EQ(fsm->GetNameMap().at("Input.lua"), "Input.lua");
    EXPECT_EQ(Text("Input.marker"), "1") << "the namespace keeps its contents";
    EXPECT_EQ(Text("type(FSMStates.Input.Initialize)"), "function");
    // Initialize runs for the added state too, although Idle is the current one.
    Output([&] { system.InitializeScripts(); });
    EXPECT_EQ(Log(), "Idle.Initialize input state");

    // A second machine loading the same script refills the one table.
    GameObject* other = Make("other");
    other->AddComponent<FSM>();
    FSM* second = other->GetComponent<FSM>();
    AttachStep(factory, *second);
    // The reference is taken before the second machine loads Idle.lua. Equal text afterwards means
    // the table was refilled in place, so the first machine's functions still live in the table it
    // uses.
    const LuaRef table = LuaRef::Global(L, "FSMStates").Get("Idle");
    second->Deserialize(json::parse(kTwoStates));
    Output([&] { second->InitializeS(); });
    EXPECT_EQ(Text("FSMStates.Idle == nil"), "false");
    EXPECT_EQ(LuaRef::Global(L, "FSMStates").Get("Idle").ToString(), table.ToString());

    // A script that does not compile is the empty script error.
    WriteScript("Broken.lua", "function (");
    EXPECT_EQ(Thrown([&] { fsm->AddState("Broken.lua"); }), (std::pair<int, std::string>{OEException::SCRIPT_ERROR, ""}));
}
}
