/*
 * Runs the object factory's update, destroy, look-up, tag and script start-up passes and checks
 * the state each one leaves behind. The tests make their objects in a chosen order, because pool
 * order decides the ids and which pass meets an object first. Destruction goes in steps: objects
 * are marked, DestroyUpdate removes them, and the queued events reach a listener once systemEvents
 * is updated. The script test adds a Lua state whose global log table records the order of the
 * calls.
 */
#include "Support/FactoryFixture.h"
#include "Support/ScriptFixture.h"

#include "Components/ScriptComponent.h"
#include "System/Event/EventDispatcher.h"
#include "System/Event/EventListener.h"
#include "System/Event/ObjectEvents.h"

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Collects the id carried by each destruction event, so that a test can count how often one object
// was announced. The list stays empty until the event manager the listener is registered with
// delivers its queue.
struct DestroyedLog
{
    EventListener listener;
    std::vector<unsigned> ids;
    void On(ComponentDestroyedEvent<GameObject>* e) { ids.push_back(e->m_gameObject.GetID()); }
};

struct SpawnEvent : Event
{
};

// Each object, when its queue is delivered, spawns the next one and asks it to do the same.
struct Spawner
{
    GameObjectFactory* factory = nullptr;
    // On runs from inside one of these listeners, and its call to Arm grows the vector. Held by
    // pointer, the listener being served keeps its address when the vector reallocates.
    std::vector<std::unique_ptr<EventListener>> listeners;
    int spawned = 0;
    void Arm(GameObject* object)
    {
        listeners.push_back(std::make_unique<EventListener>());
        listeners.back()->Register(object->GetEventManager(), this, &Spawner::On);
        // The event has to wait in the object's queue. Delivered on the spot, it would call On,
        // which calls Arm again without end.
        EventDispatcher(object->GetEventManager()).DispatchEvent<SpawnEvent>();
    }
    void On(SpawnEvent*)
    {
        ++spawned;
        Arm(factory->CreateGameObject(GFactory::kAnyIndex));
    }
};

// Each object's script logs its load and its two start-up calls.
const char* const kStartupLog = R"(
    log[#log + 1] = this:GetName() .. ".load"
    function Initialize() log[#log + 1] = this:GetName() .. ".Initialize" end
    function PostInitialize() log[#log + 1] = this:GetName() .. ".PostInitialize" end
)";
}

using FactoryPasses = FactoryFixture;

TEST_F(FactoryPasses, DestroyingARootTakesItsSubtreeInOneCallWithOneEventEach)
{
    // The grandchild lies before its ancestors in the pool: a later pass finds it.
    GameObject* grandchild = Make("grandchild");
    GameObject* root = Make("root");
    GameObject* child = Make("child", root);
    child->GetComponent<Transform>()->AddChild(OERef<Transform>(grandchild->GetComponent<Transform>()->GetComponentID()));
    GameObject* bystander = Make("bystander");
    const unsigned ids[] = {root->GetID(), child->GetID(), grandchild->GetID()};
    systemEvents.ClearEvents();

    DestroyedLog log;
    log.listener.Register(&systemEvents, &log, &DestroyedLog::On);
    factory.DestroyGameObject(root->GetID());
    // The ids are grandchild 0, root 1 and child 2. The first pass takes root and marks child,
    // which lies ahead and goes in the same pass. Child then marks grandchild, whose slot is
    // already behind, so a second pass inside this one call takes it.
    factory.DestroyUpdate();
    systemEvents.Update();

    for (unsigned id : ids)
    {
        EXPECT_FALSE(factory.CheckIfAlive(id));
        EXPECT_EQ(std::count(log.ids.begin(), log.ids.end(), id), 1) << id;
    }
    EXPECT_EQ(log.ids.size(), 3u);
    EXPECT_TRUE(bystander->GetIfAlive());
    EXPECT_EQ(factory.GetObjVector()->size(), 1u);
    // The grandchild went last, in the second pass; its index is reused first.
    EXPECT_EQ(factory.CreateGameObject(GFactory::kAnyIndex)->GetID(), ids[2]);
}

TEST_F(FactoryPasses, APassThatSpawnsObjectsEnds)
{
    Spawner spawner;
    spawner.factory = &factory;
    spawner.Arm(Make("first"));
    factory.Update(); // would never return if it walked the pages it grows
    // Slot 0 spawns object 1, slot 1 spawns object 2, and so on until slot 63 spawns object 64,
    // the first one on page 1. That makes 65 objects on two pages after 64 spawns.
    EXPECT_EQ(factory.GetObjVector()->pageNo(), 2u);
    EXPECT_EQ(spawner.spawned, 64); // the slots of page 0; page 1 waits for the next frame
    factory.Update();
    EXPECT_GT(spawner.spawned, 64);
}

TEST_F(FactoryPasses, UpdateRebuildsDirtyTransformsOfEnabledObjectsOnly)
{
    GameObject* moved = Make("moved");
    GameObject* off = Make("off");
    moved->GetComponent<Transform>()->SetLocalPosition(Vec3(1, 2, 3));
    off->GetComponent<Transform>()->SetLocalPosition(Vec3(4, 5, 6));
    // Both transforms are dirty by now, so being disabled is the one difference between the two
    // objects when the pass runs.
    off->SetIfEnabled(false);
    factory.Update();
    EXPECT_FALSE(moved->GetComponent<Transform>()->GetIfDirty());
    EXPECT_TRUE(off->GetComponent<Transform>()->GetIfDirty());
    factory.UpdateSpecial(); // after a swap, disabled objects too
    EXPECT_FALSE(off->GetComponent<Transform>()->GetIfDirty());
}

TEST_F(FactoryPasses, LookUpsByIdNameAndTag)
{
    factory.AddTag("Enemy");
    factory.AddTag("Ally");
    GameObject* a = Make("a");
    GameObject* b = Make("b");
    GameObject* c = Make("c");
    a->SetTag("Enemy");
    c->SetTag("Enemy");
    b->SetTag("Ally");
    b->SetIfEnabled(false);
    c->SetLayerID(4);

    EXPECT_EQ(factory.GetGameObject(b->GetID()), b);
    // The capacity is one past the last valid index, 64 with a single page, so the look-up has to
    // answer without reading a slot there.
    EXPECT_EQ(factory.GetGameObject(factory.GetObjVector()->capacity()), nullptr);
    EXPECT_FALSE(factory.CheckIfAlive(factory.GetObjVector()->capacity()));
    EXPECT_EQ(factory.GetGameObjectByName("b"), b); // disabled objects are found
    EXPECT_EQ(factory.GetGameObjectByTag("Enemy"), a);
    EXPECT_EQ(factory.GetGameObjectByTag("Nobody"), nullptr);
    const auto enemies = factory.GetGameObjectsByTag("Enemy");
    ASSERT_EQ(enemies.size(), 2u);
    EXPECT_EQ(enemies[0].GetID(), a->GetID());
    EXPECT_EQ(enemies[1].GetID(), c->GetID());
    EXPECT_EQ(c->GetLayerID(), 4u);

    // A destroyed object leaves its name and tag in the slot. The look-ups by name and by tag must
    // therefore skip objects that are not alive, which makes c the first Enemy.
    a->Destroy();
    factory.DestroyUpdate();
    EXPECT_EQ(factory.GetGameObjectByName("a"), nullptr);
    EXPECT_EQ(factory.GetGameObject(a->GetID()), a); // the freed slot, not alive
    EXPECT_EQ(factory.GetGameObjectByTag("Enemy"), c);
}

TEST_F(FactoryPasses, TagsAndTheSettingsDocument)
{
    factory.AddTag("A");
    factory.AddTag("B");
    GameObject* holder = Make("holder");
    holder->SetTag("A");
    const unsigned idOfA = factory.GetTagList().at("A");
    // Default has id 0, A has 1 and B has 2. Removing A puts its holder back on 0, and removing
    // Default changes nothing. Id 1 is then the lowest gap, and C gets it.
    factory.RemoveTag("A");
    factory.RemoveTag("Default");
    EXPECT_EQ(holder->GetTagID(), 0u);
    EXPECT_EQ(holder->GetTag(), "Default");
    factory.AddTag("C");
    EXPECT_EQ(factory.GetTagList().at("C"), idOfA);

    json settings;
    factory.SerializeSystem(settings);
    EXPECT_EQ(settings["Tags"], json({{"Default", 0}, {"B", 2}, {"C", 1}}));

    GameObjectFactory other;
    other.DeserializeSystem(settings);
    EXPECT_EQ(other.GetTagList(), factory.GetTagList());

    // A settings file without tags, or with broken ones, keeps the list and says so once.
    for (const json& broken : {json::object(), json{{"Tags", 3}}, json{{"Tags", {{"X", "y"}}}}})
    {
        testing::internal::CaptureStdout();
        // The third document has a proper Tags object whose one id is text. None of it may enter
        // the list, not even the name.
        other.DeserializeSystem(broken);
        const std::string text = testing::internal::GetCapturedStdout();
        EXPECT_EQ(other.GetTagList(), factory.GetTagList());
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE(text.find("\"Tags\""), std::string::npos);
    }
}

using FactoryScriptPasses = ScriptFixture;

TEST_F(FactoryScriptPasses, ScriptStartUpFollowsTheHierarchy)
{
    WriteScript("Log.lua", kStartupLog);
    // The table must exist before a script loads, since the script's top level already appends to
    // it.
    ASSERT_EQ(Run("log = {}"), "");
    GameObject* root = Make("root");
    GameObject* first = Make("first", root);
    GameObject* second = Make("second", root);
    GameObject* leaf = Make("leaf", second);
    for (GameObject* o : {root, first, second, leaf})
    {
        o->AddComponent<ScriptComponent>();
        o->GetComponent<ScriptComponent>()->GetScripts().push_back("Log.lua");
        o->GetComponent<ScriptComponent>()->InitalizeScripts(&scripts);
    }
    // Fetches the global anew on each call, because every reset puts another table in its place.
    // Lua lists start at 1, and the first nil ends this one.
    const auto log = [&] {
        std::vector<std::string> entries;
        LuaBind::LuaRef table = LuaBind::LuaRef::Global(L, "log");
        for (int i = 1; !table.Get(i).IsNil(); ++i)
            entries.push_back(table.Get(i).Cast<std::string>());
        return entries;
    };
    // Initialize runs on the way down the tree and PostInitialize on the way back up: second waits
    // until leaf has finished both calls, and root comes last.
    const std::vector<std::string> started{"root.Initialize",  "first.Initialize",      "first.PostInitialize",
                                           "second.Initialize", "leaf.Initialize",       "leaf.PostInitialize",
                                           "second.PostInitialize", "root.PostInitialize"};
    ASSERT_EQ(Run("log = {}"), "");
    factory.InitializeScript(root);
    EXPECT_EQ(log(), started);

    // From an archetype: the scripts load with the objects, but start only while play runs,
    // every one loaded before any starts.
    const json archetype = root->Export();
    ASSERT_EQ(Run("log = {}"), "");
    factory.CreateGameObject(archetype);
    for (const std::string& entry : log())
        EXPECT_NE(entry.find(".load"), std::string::npos) << entry;
    ASSERT_EQ(Run("log = {}"), "");
    engine.running = true;
    factory.CreateGameObject(archetype);
    const std::vector<std::string> entries = log();
    // Four objects give four loads and eight start-up calls. A start-up call made between two
    // loads would show up among the first four entries.
    ASSERT_EQ(entries.size(), 12u);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_NE(entries[i].find(".load"), std::string::npos) << entries[i];
    EXPECT_EQ(std::vector<std::string>(entries.begin() + 4, entries.end()), started);
}
