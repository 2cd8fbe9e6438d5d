/*
 * Runs script components on small Lua files written by each test and checks which callbacks are
 * called, in what order and with what event. For an event to reach Lua, the attached scripts are
 * initialized, the component registers for that kind of event, and the queue carrying it is
 * updated. Contacts, clicks and private events go through the owner's queue; pause, custom,
 * gamepad and window events go through the shared system queue. Many tests observe the calls
 * through a Lua global named log, which is emptied when read, so a check sees only what happened
 * since the previous one.
 */
#include "Support/ScriptFixture.h"

#include "System/Event/CollisionEvents.h"
#include "System/Event/GameEvents.h"
#include "System/Event/GamepadEvents.h"
#include "System/Event/PointerEvents.h"
#include "System/Event/ScriptComponentHandler.h"
#include "System/Event/WindowEvents.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace OrvaneEngine;
using namespace OrvaneTest;
using LuaBind::LuaRef;

namespace
{
// Every callback of this script appends "<object>.<script>.<callback>" to the global log.
const char* const kLogger = R"(
    local function note(what) log[#log + 1] = this:GetName() .. '.' .. script .. '.' .. what end
    script = '%s'
    function Update() note('Update') end
    function OnCollisionEnter(e) note('Enter ' .. e:GetOtherObject():GetName() .. ' ' .. tostring(e.IsTrigger)) end
    function OnCollisionStay(e) note('Stay') end
    function OnCollisionExit(e) note('Exit') end
    function OnMouseClick() note('Click') end
    function OnCustomEvent(e) note('Custom ' .. tostring(e:CheckEvent('go'))) end
    function OnPrivateCustomEvent(e) note('Private ' .. tostring(e:CheckEvent('mine'))) end
    function OnPauseEvent() note('Pause') end
    function OnGamepadConnect(e) note('Gamepad') end
)";

// Provides A.lua and B.lua, identical but for the name they log, so that an entry such as
// hit.A.Stay tells which object, script and callback ran.
class ScriptEvents : public ScriptFixture
{
protected:
    ScriptEvents()
    {
        for (const char* name : {"A", "B"})
        {
            char text[2048];
            // The script name replaces the single %s of the logger, giving script = 'A' or 'B'.
            // Text beyond 2047 characters would be cut, and another percent sign in the Lua code
            // would be read as a format.
            std::snprintf(text, sizeof text, kLogger, name);
            WriteScript(std::string(name) + ".lua", text);
        }
        // Scripts attached while the engine is not running are only recorded by name, so this has
        // to be set before a test attaches any.
        engine.running = true;
        // Run returns the error text, so an empty string means success. The table has to exist
        // before the first callback, because note indexes it.
        EXPECT_EQ(Run("log = {}"), "");
    }

    // Leaves the component without any event registration; each test asks for the events it wants
    // to see.
    ScriptComponent* Started(const std::string& name, std::initializer_list<std::string> attached)
    {
        ScriptComponent* script = MakeScripted(name, attached);
        script->InitalizeScripts(&scripts);
        return script;
    }

    // The log so far, emptied.
    std::vector<std::string> Log()
    {
        std::vector<std::string> entries;
        LuaRef table = LuaRef::Global(L, "log");
        // Lua arrays start at 1, and the first nil marks the end of the log.
        for (int i = 1; !table.Get(i).IsNil(); ++i)
            entries.push_back(table.Get(i).Cast<std::string>());
        // The scripts look up log at each call, so after this they write into the new table.
        EXPECT_EQ(Run("log = {}"), "");
        return entries;
    }
};

// Enter is registered twice and still logged once per script, so repeating a registration adds no
// second call. B.lua is attached first, yet A is called first, and both scripts finish one event
// before the next is delivered.
TEST_F(ScriptEvents, CollisionsReachEveryScriptOnceWithTheEvent)
{
    ScriptComponent* script = Started("hit", {"B.lua", "A.lua"});
    GameObject* other = Make("other");
    script->RegisterCollisionEnterEvent();
    script->RegisterCollisionEnterEvent();
    script->RegisterCollisionEvent();
    EventManager* own = script->GetOwner()->GetEventManager();
    // The last argument is the trigger flag, which the script reads as e.IsTrigger and logs as
    // true.
    own->QueueEvent<CollisionEnterEvent>(OEGORef(other), Vec3(), std::vector<Vec3>(), true);
    own->QueueEvent<CollisionEvent>(OEGORef(other));
    // Both scripts define OnCollisionExit, but defining a callback is not enough without the
    // registration.
    own->QueueEvent<CollisionExitEvent>(OEGORef(other)); // not asked for
    own->Update();
    EXPECT_EQ(Log(), (std::vector<std::string>{"hit.A.Enter other true", "hit.B.Enter other true", "hit.A.Stay",
                                               "hit.B.Stay"}));
}

TEST_F(ScriptEvents, CustomEventsGoToEveryListenerAndPrivateOnesToOneObject)
{
    ScriptComponent* second = Started("second", {"A.lua"});
    ScriptComponent* first = Started("first", {"A.lua"});
    ScriptComponent* disabled = Started("disabled", {"A.lua"});
    // The subscriptions are made in this order, and the log shows the listeners called in the same
    // order, not sorted by name.
    for (ScriptComponent* s : {second, first, disabled})
    {
        s->RegisterCustomEvent();
        s->RegisterPrivateCustomEvent();
        s->RegisterPauseEvent();
    }
    // Disabled after registering, so its subscriptions still exist: the pause event reaches it,
    // and only the custom event is held back.
    disabled->SetIfEnabled(false);
    systemEvents.QueueEvent<CustomEvent>("go");
    systemEvents.QueueEvent<PauseEvent>();
    systemEvents.Update();
    // Custom events need a running component; the other handlers have no gate.
    EXPECT_EQ(Log(), (std::vector<std::string>{"second.A.Custom true", "first.A.Custom true", "second.A.Pause",
                                               "first.A.Pause", "disabled.A.Pause"}));
    first->GetOwner()->GetEventManager()->QueueEvent<PrivateCustomEvent>("mine");
    first->GetOwner()->GetEventManager()->Update();
    // second is registered for private events as well; updating its queue shows that nothing was
    // posted there.
    second->GetOwner()->GetEventManager()->Update();
    EXPECT_EQ(Log(), std::vector<std::string>{"first.A.Private true"});
}

// Removal has to end the subscriptions on both the owner's queue and the system queue, so events
// of both are registered before it and posted after it.
TEST_F(ScriptEvents, ADestroyedComponentHearsNothingAndAReusedOneSubscribesAgain)
{
    ScriptComponent* script = Started("o", {"A.lua"});
    GameObject* owner = script->GetOwner();
    script->RegisterPauseEvent();
    script->RegisterCustomEvent();
    script->RegisterCollisionEnterEvent();
    script->RegisterMouseClickEvent();
    script->RegisterGamepadConnectEvent();
    owner->RemoveComponent<ScriptComponent>();
    // The slot stays in its pool after removal, which is why the old pointer can still be read. A
    // flag left true would make the next user of the slot look registered for events it did not
    // ask for.
    EXPECT_EQ(script->GetRegisteredEvents(), std::vector<bool>(20, false));
    systemEvents.QueueEvent<PauseEvent>();
    systemEvents.QueueEvent<CustomEvent>("go");
    systemEvents.QueueEvent<GamepadConnectEvent>();
    owner->GetEventManager()->QueueEvent<CollisionEnterEvent>(OEGORef(owner));
    owner->GetEventManager()->QueueEvent<MouseClickEvent>();
    systemEvents.Update();
    owner->GetEventManager()->Update();
    EXPECT_TRUE(Log().empty());

    owner->AddComponent<ScriptComponent>();
    ASSERT_EQ(owner->GetComponent<ScriptComponent>(), script) << "the slot is handed out again";
    // The reused component starts without scripts or registrations, so it goes through attaching,
    // initializing and registering again.
    script->GetScripts().push_back("A.lua");
    script->InitalizeScripts(&scripts);
    script->RegisterPauseEvent();
    systemEvents.QueueEvent<PauseEvent>();
    systemEvents.Update();
    // Exactly one entry: a subscription left from the slot's earlier use would log the pause a
    // second time.
    EXPECT_EQ(Log(), std::vector<std::string>{"o.A.Pause"});
}

// One callback without an event argument and one with it fail, on the owner's queue and on the
// system queue. Neither error may be printed or leave Update, and A.lua must still get both
// events.
TEST_F(ScriptEvents, FailingCallbacksAreDroppedSilently)
{
    WriteScript("Fails.lua", "function OnMouseClick() error('click failed') end\n"
                             "function OnGamepadConnect(e) error('pad failed') end");
    ScriptComponent* script = Started("o", {"Fails.lua", "A.lua"});
    script->RegisterMouseClickEvent();
    script->RegisterGamepadConnectEvent();
    testing::internal::CaptureStdout();
    script->GetOwner()->GetEventManager()->QueueEvent<MouseClickEvent>();
    script->GetOwner()->GetEventManager()->Update();
    systemEvents.QueueEvent<GamepadConnectEvent>();
    systemEvents.Update();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Log(), (std::vector<std::string>{"o.A.Click", "o.A.Gamepad"}));
}

// Events are pooled: one that a script keeps must not read the next one posted.
TEST_F(ScriptEvents, AKeptEventExpiresWhenItsCallbackReturns)
{
    // A script's plain globals go into a table of its own, so the values are stored through _G,
    // where Run and Text can reach them.
    WriteScript("Keeps.lua", "function OnCustomEvent(e) _G.kept = e; _G.inside = e:CheckEvent('first') end\n"
                             "function OnCollisionEnter(e) _G.contact = e end");
    ScriptComponent* script = Started("o", {"Keeps.lua"});
    script->RegisterCustomEvent();
    script->RegisterCollisionEnterEvent();
    systemEvents.QueueEvent<CustomEvent>("first");
    systemEvents.Update();
    // The event is usable as long as its callback runs; it expires only on return.
    EXPECT_EQ(Text("inside"), "true");
    // Posted but not delivered. The slot that kept came from now holds a valid event named second,
    // so without the expiry check the call would answer for the wrong event instead of failing.
    systemEvents.QueueEvent<CustomEvent>("second"); // the same pooled slot
    EXPECT_NE(Run("return kept:CheckEvent('second')").find("an expired CustomEvent used"), std::string::npos);
    script->GetOwner()->GetEventManager()->QueueEvent<CollisionEnterEvent>(OEGORef(script->GetOwner()));
    script->GetOwner()->GetEventManager()->Update();
    // A field read and a method call are both tried, since each has to make the check.
    EXPECT_NE(Run("return contact.IsTrigger").find("an expired CollisionEnterEvent used"), std::string::npos);
    EXPECT_NE(Run("return contact:GetOtherObject()").find("an expired CollisionEnterEvent used"), std::string::npos);
}

// Runs its test once per build kind, as the two handle a failing window close differently; Game()
// tells which one is active.
class ScriptWindowClose : public BothBuilds
{
};

TEST_P(ScriptWindowClose, FailuresGoToTheErrorFileOrAreTheFramesError)
{
    // Level 0 keeps Lua from putting the file position before the message, so the expected texts
    // can be exact.
    WriteScript("First.lua", "function OnWindowClose() error('first failure', 0) end");
    WriteScript("Second.lua", "function OnWindowClose() error('second failure', 0) end");
    WriteScript("Third.lua", "function OnWindowClose() _G.closed = true end");
    ScriptComponent* script = MakeScripted("o", {"First.lua", "Second.lua", "Third.lua"});
    engine.running = true;
    script->InitalizeScripts(&scripts);
    script->RegisterWindowCloseEvent();
    testing::internal::CaptureStdout();
    systemEvents.QueueEvent<WindowCloseEvent>();
    // In neither build may the failure leave the event delivery as an exception.
    EXPECT_NO_THROW(systemEvents.Update());
    const std::string out = testing::internal::GetCapturedStdout();
    if (Game())
    {
        // As the frame's error: printed once, and the scripts after it are not called.
        EXPECT_EQ(out, "Script Error : first failure from First.lua\n");
        EXPECT_EQ(Text("closed"), "nil");
        EXPECT_FALSE(std::filesystem::exists(work.Path() / "ScriptError.txt"));
    }
    else
    {
        // Here the failures do not stop the walk: Third.lua still runs. Two scripts fail but the
        // file holds one line, the later failure having replaced the earlier.
        EXPECT_EQ(out, "");
        EXPECT_EQ(Text("closed"), "true");
        std::ifstream file(work.Path() / "ScriptError.txt");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "second failure from Second.lua\n");
    }
    // No error is left to be taken, so the failure cannot turn up again later, not even in the
    // game build, which has printed it.
    EXPECT_EQ(scripts.TakeScriptError(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Builds, ScriptWindowClose, testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         BuildName);

// A script removing its own component from inside a walk: the walk stops, the pool walk
// and the other objects go on.
TEST_F(ScriptEvents, RemovingItsOwnComponentInsideAWalk)
{
    const struct
    {
        // Serves both as the name of the Lua function written into the scripts and as the label of
        // a failing case.
        const char* callback;
        // Starts the walk that calls the callback, either a pass of the script manager over the
        // components or a delivery of the system queue.
        std::function<void()> run;
    } cases[] = {
        {"Update", [this] { scripts.Update(0.0f); }},
        {"Initialize", [this] { scripts.InitializeScripts(); }},
        {"PostInitialize", [this] { scripts.PostInitializeScripts(); }},
        {"OnPauseEvent",
         [this] {
             systemEvents.QueueEvent<PauseEvent>();
             systemEvents.Update();
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.callback);
        WriteScript("Aremove.lua", std::string("function ") + c.callback + "() this:RemoveScriptComponent() end");
        WriteScript("Bafter.lua", std::string("function ") + c.callback +
                                      "() log[#log + 1] = this:GetName() end");
        // Within this component the removing script comes before Bafter.lua, so a walk that went
        // on after the removal would log leaving.
        ScriptComponent* leaving = Started("leaving", {"Aremove.lua", "Bafter.lua"});
        ScriptComponent* staying = Started("staying", {"Bafter.lua"});
        // Staying first: a listener leaving its manager during a delivery is the event
        // system's own matter.
        staying->RegisterPauseEvent();
        // The registrations matter in the pause case only; in the others the scripts define no
        // OnPauseEvent and no such event is posted.
        leaving->RegisterPauseEvent();
        c.run();
        // staying must still be reached even though another component disappeared during the same
        // pass.
        EXPECT_EQ(Log(), std::vector<std::string>{"staying"});
        EXPECT_FALSE(leaving->GetIfAlive());
        EXPECT_EQ(leaving->GetOwner()->GetComponent<ScriptComponent>(), nullptr);
        // Both objects go before the next case, whose walk over the pool would otherwise meet
        // their components again.
        factory.DestroyGameObject(staying->GetOwner()->GetID());
        factory.DestroyGameObject(leaving->GetOwner()->GetID());
        factory.DestroyUpdate();
        systemEvents.ClearEvents();
    }
}

TEST_F(ScriptEvents, AScriptAttachedDuringAWalkStartsWithTheNextOne)
{
    WriteScript("Adds.lua", "function Update(dt, c) c:AddScript('Late.lua') end");
    WriteScript("Late.lua", "function Update() log[#log + 1] = 'late' end");
    Started("o", {"Adds.lua"});
    // Late.lua joins the list while this update is walking it and must not be called in the same
    // pass. The second update then calls it without the test initializing it.
    scripts.Update(0.0f);
    EXPECT_TRUE(Log().empty());
    scripts.Update(0.0f);
    EXPECT_EQ(Log(), std::vector<std::string>{"late"});
}

TEST_F(ScriptEvents, RefreshRunsTheFilesAgainIntoTheSameTables)
{
    WriteScript("Reload.lua", "version = 1\nfunction Update() log[#log + 1] = 'v' .. version end");
    ScriptComponent* script = Started("o", {"Reload.lua"});
    script->RegisterPauseEvent();
    // Taken before the refresh: if the files were run into a new table, this reference would go on
    // showing version 1.
    LuaRef table = script->GetEnvironment().Get("Reload");
    WriteScript("Reload.lua", "version = 2\nfunction Update() log[#log + 1] = 'v' .. version end");
    script->RefreshScripts();
    EXPECT_EQ(script->GetRegisteredEvents()[11], false);
    // No further initialization is needed after the refresh; the next update already calls the new
    // function.
    scripts.Update(0.0f);
    EXPECT_EQ(Log(), std::vector<std::string>{"v2"});
    EXPECT_EQ(table.Get("version").Cast<int>(), 2) << "the table held elsewhere sees the new contents";
}

TEST_F(ScriptEvents, SettingsKeepTheRecordAndReadTheScripts)
{
    ScriptComponent* script = MakeScripted("o", {});
    const json record = json::parse(R"({"AttachedID": 0, "ID": 0, "Enabled": true,
        "Scripts": ["B.lua", "A.lua", "B.lua"], "ExposeVariables": {"Count": 0}})");
    script->Deserialize(record);
    // The second B.lua is dropped and the order of the document is kept, even though callbacks do
    // not follow that order.
    EXPECT_EQ(script->GetScripts(), (std::list<std::string>{"B.lua", "A.lua"}));
    // AttachedID, ID and Enabled are accepted in the record but are not part of what the component
    // itself saves.
    EXPECT_EQ(script->Serialize(), json::parse(R"({"Scripts": ["B.lua", "A.lua"], "ExposeVariables": {"Count": 0}})"));
    engine.running = false; // attached in the editor: only the name
    script->AddScript("C.lua");
    EXPECT_EQ(script->Serialize()["Scripts"], json::parse(R"(["B.lua", "A.lua", "C.lua"])"));
    // A placeholder's record: no scripts.
    script->Deserialize(json::parse(R"({"AttachedID": 0, "ID": 0, "Enabled": true})"));
    EXPECT_TRUE(script->GetScripts().empty());
    EXPECT_THROW(script->Deserialize(json::parse(R"({"Scripts": "A.lua"})")), json::type_error);
}

using ScriptHandlers = ScriptFixture;

// A handler keeps the component's id rather than its address and looks the component up when
// called. Copies therefore carry the id, and a lookup that fails shows up as an out_of_range
// exception with a fixed message.
TEST_F(ScriptHandlers, FindTheComponentByItsIndexAtEveryCall)
{
    ScriptComponent* script = MakeScripted("o", {});
    using Handler = MemberFunctionHandler<ScriptComponent, PauseEvent>;
    Handler handler(script, &ScriptComponent::HandlePauseEvent);
    std::unique_ptr<HandlerFunction> clone(handler.Clone());
    EXPECT_EQ(static_cast<Handler&>(*clone).GetComponentID(), script->GetID());
    PauseEvent event;
    EXPECT_NO_THROW(clone->Call(&event));
    // A handler made without a component is allowed, and calling it does nothing that throws.
    EXPECT_NO_THROW(Handler(nullptr, &ScriptComponent::HandlePauseEvent).Call(&event));

    // Returns the message of the failed lookup, or an empty string if the call went through, which
    // then does not match the expected text.
    const auto message = [&](Handler& h) -> std::string {
        try
        {
            h.Call(&event);
        }
        catch (const std::out_of_range& e)
        {
            return e.what();
        }
        return "";
    };
    // Made while the id is still the real one. It keeps that id through the change that follows,
    // and later supplies it for the restore.
    Handler beyond(script, &ScriptComponent::HandlePauseEvent);
    // The id is read when a handler is constructed, so far gets 100000, an index past the end of
    // the pool.
    script->SetComponentID(100000);
    Handler far(script, &ScriptComponent::HandlePauseEvent);
    EXPECT_EQ(message(far), "invalid vector<T> subscript");
    GameObjectFactory* saved = OERef<ScriptComponent>::pGOFactory;
    OERef<ScriptComponent>::pGOFactory = nullptr; // no factory, so no ScriptComponent pool
    // The id of this handler is valid, so it is the search for the pool that fails, before any
    // index is used.
    EXPECT_EQ(message(beyond), "invalid unordered_map<K, T> key");
    // The factory pointer is static and outlives this test, so it is put back for later ones. The
    // component gets its own id back as well, so that cleanup does not meet it under 100000.
    OERef<ScriptComponent>::pGOFactory = saved;
    script->SetComponentID(beyond.GetComponentID());
}
}
