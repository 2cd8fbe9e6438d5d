/*
 * Drives a ResourceManager through a ResourceHarness and checks what it lists, counts, announces
 * and forgets. A test queues loads, lets the worker tasks run, synchronizes so that finished
 * resources are listed and their waiters told, and then looks at the result. Probe records how it
 * was built, loaded and finished, while Waiter counts the announcements an object receives. Tests
 * that clear syncOnEvent call SynchronizeData themselves, so they can look at the state between
 * two syncs. Looking a resource up adds a reference, so the order of the look-ups is part of the
 * expected counts.
 */
#include "System/GameObjects/GameObject.h"
#include "System/Graphics/ResourceManager.h"

#include "Support/FactoryFixture.h"
#include "Support/GatedResource.h"
#include "Support/ResourceHarness.h"
#include "Support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <sstream>
#include <stdexcept>

using namespace OrvaneEngine;
using OrvaneTest::g_resourceGateOpen;
using OrvaneTest::GatedResource;
using OrvaneTest::ResourceHarness;
using OrvaneTest::World;

namespace
{
// A resource whose path says how it behaves: "throw-load" and "throw-post" throw in that step.
struct Probe : Resource
{
    Probe() = default;
    explicit Probe(const std::string& path) : Resource(FileName(path)), constructedWith(path) {}
    // Keeps the path before it may throw, so a test can compare it with the path given to the
    // constructor.
    void Load(const std::string& path) override
    {
        loadedWith = path;
        if (path.find("throw-load") != std::string::npos)
            throw std::runtime_error("the probe refuses to load");
    }
    void Unload() override { ++unloads; }
    // PostLoad gets no path, so the choice to throw rests on the one kept at construction. The
    // counter goes up before the throw, which means postLoads counts attempts and not successes.
    void PostLoad(ResourceManager*) override
    {
        ++postLoads;

        if (constructedWith.find("throw-post") != std::string::npos)
            throw std::runtime_error("the probe refuses to finish");
    }
    std::string constructedWith;
    std::string loadedWith;
    int postLoads = 0;
    int unloads = 0;
};

// Only buildable from a path: a throwing load leaves nothing to list.
struct PathOnly : Resource
{
    explicit PathOnly(const std::string& path) : Resource(FileName(path)) {}
    void Load(const std::string&) override { throw std::bad_alloc(); }
    void Unload() override {}
};

// Keeps the pointers in order of arrival. An entry may be null, when the resource was unloaded
// before its announcement was delivered.
struct ReadyLog
{
    std::vector<Resource*> ready;
    void OnReady(ResourceReadyEvent* event) { ready.push_back(event->GetResource()); }
};

// A waiting object with its own event manager, and what it hears.
struct Waiter
{
    GameObject object;
    ReadyLog log;
    // Declared last, so it is destroyed first, while the log and the object's event manager it was
    // registered with still exist.
    EventListener listener;
    Waiter() { listener.Register(object.GetEventManager(), &log, &ReadyLog::OnReady); }
    // Delivers what is queued and returns the total since construction. The log is not cleared, so
    // a second call that still gives 1 means nothing new has come.
    std::size_t Heard()
    {
        object.GetEventManager()->Update();
        return log.ready.size();
    }
};

// Counts line ends, so text after the last newline would not count as a line.
int Lines(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}
}

// One sync takes at most 30 resources. With 31 the first leaves one behind and asks for another
// sync, and only the second posts the finish; with 30 the first empties the queue and posts it.
// With 0 there is nothing to take, yet the initial load still has to end.
TEST(ResourceManager, BatchesOfThirtyAndTheInitialLoadPost)
{
    struct Case
    {
        int resources;
        unsigned firstLoadCount;
        unsigned reSyncsAfterFirst;
        unsigned finishesAfterFirst;
    };
    for (const Case c : {Case{31, 30, 1, 0}, Case{30, 30, 0, 1}, Case{0, 0, 0, 1}})
    {
        ResourceHarness harness;
        // The harness must not sync by itself here, or the counts after the first batch could not
        // be seen.
        harness.syncOnEvent = false;
        for (int i = 0; i < c.resources; ++i)
            harness.manager.LoadAsync<Probe>("Assets\\p" + std::to_string(i) + ".png");
        ASSERT_TRUE(harness.WaitForTasks());
        harness.events.Update();
        harness.manager.SynchronizeData();
        harness.events.Update();
        EXPECT_EQ(harness.manager.GetLoadCount(), c.firstLoadCount) << c.resources;
        EXPECT_EQ(harness.reSyncs, c.reSyncsAfterFirst) << c.resources;
        EXPECT_EQ(harness.finishes, c.finishesAfterFirst) << c.resources;
        // The second sync takes the 31st resource in the first case. In the other two it finds an
        // empty queue and must not post the finish again.
        harness.manager.SynchronizeData();
        harness.events.Update();
        EXPECT_EQ(harness.manager.GetLoadCount(), unsigned(c.resources));
        EXPECT_EQ(harness.finishes, 1u) << "posted once per initial load";
        EXPECT_FLOAT_EQ(harness.manager.GetLoadingPercentage(), 1.0f);
    }
}

TEST(ResourceManager, ClearFlagEmptyQueuePostsNothing)
{
    ResourceHarness harness;
    harness.manager.SetIfInitialLoad(false);
    harness.manager.SynchronizeData();
    harness.events.Update();
    EXPECT_EQ(harness.finishes, 0u);
    EXPECT_FLOAT_EQ(harness.manager.GetLoadingPercentage(), 1.0f) << "nothing queued since the reset";
}

// Both separators are cut off, so the two paths share the name b.png. Both requests are made
// before a sync has listed the name, so both count as loaded, but a single resource is kept and
// finished.
TEST(ResourceManager, OneFileNameLoadsOnceAndTheDuplicateIsCountedAndDropped)
{
    ResourceHarness harness;
    harness.syncOnEvent = false;
    harness.manager.LoadAsync<Probe>("a/b.png");
    harness.manager.LoadAsync<Probe>("c\\b.png");
    ASSERT_TRUE(harness.WaitForTasks());
    harness.manager.SynchronizeData();
    EXPECT_EQ(harness.manager.GetLoadCount(), 2u);
    Probe* probe = harness.manager.GetResource<Probe>("b.png");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->postLoads, 1);
    // Which of the two paths wins depends on the threads, so the test only asks that the winner's
    // two paths agree.
    EXPECT_EQ(probe->loadedWith, probe->constructedWith) << "built from the path, then loaded with it";
    // Once listed, a request for the name queues nothing.
    harness.manager.LoadAsync<Probe>("elsewhere/b.png");
    EXPECT_EQ(harness.manager.GetPendingLoadCount(), 0u);
}

// A wait may come before the load, as for the three early objects, or after the name is listed, as
// for the late one. Each adds a reference: 3 waiters and 1 look-up give 4, and the late waiter
// makes it 5 because probe is reused without another look-up.
TEST(ResourceManager, WaitersAreToldOnceEachAndLateWaitersAtOnce)
{
    ResourceHarness harness;
    Waiter early[3];
    for (Waiter& w : early)
        harness.manager.WaitForLoadNotification(&w.object, "x.png");
    harness.manager.LoadAsync<Probe>("Assets\\x.png");
    ASSERT_TRUE(harness.SyncAll());
    Probe* probe = harness.manager.GetResource<Probe>("x.png");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->GetReferenceCount(), 4) << "one per waiter and one for this look-up";
    for (Waiter& w : early)
    {
        EXPECT_EQ(w.Heard(), 1u);
        EXPECT_EQ(w.log.ready[0], probe);
    }
    // The list is gone: a second sync tells nobody again.
    harness.manager.SynchronizeData();
    for (Waiter& w : early)
        EXPECT_EQ(w.Heard(), 1u);

    Waiter late;
    harness.manager.WaitForLoadNotification(&late.object, "x.png");
    EXPECT_EQ(late.Heard(), 1u) << "a name already listed is answered at once";
    EXPECT_EQ(probe->GetReferenceCount(), 5);
}

// A failed look-up, by name or by type, adds nothing to a.png. The plain call makes its count 1
// and the one inside the check makes it 2; after the reset the next look-up starts again from 0
// and gives 1.
TEST(ResourceManager, ReferencesCountAndReset)
{
    ResourceHarness harness;
    harness.manager.LoadAsync<Probe>("a.png");
    ASSERT_TRUE(harness.SyncAll());
    EXPECT_EQ(harness.manager.GetResource<Probe>("missing.png"), nullptr);
    EXPECT_EQ(harness.manager.GetResource<PathOnly>("a.png"), nullptr) << "another type's table";
    harness.manager.GetResource<Probe>("a.png");
    EXPECT_EQ(harness.manager.GetResource<Probe>("a.png")->GetReferenceCount(), 2);
    harness.manager.ResetReferenceCount();
    EXPECT_EQ(harness.manager.GetResource<Probe>("a.png")->GetReferenceCount(), 1);
}

TEST(ResourceManager, DebugListingFramesEachType)
{
    ResourceHarness harness;
    std::ostringstream empty;
    harness.manager.DebugResourceManager(empty);
    EXPECT_EQ(empty.str(), "") << "no type has been seen";

    harness.manager.LoadAsync<Probe>("Assets\\a.png");
    ASSERT_TRUE(harness.SyncAll());
    // This look-up is the 1 in the expected listing; writing the listing adds no reference of its
    // own.
    harness.manager.GetResource<Probe>("a.png");
    std::ostringstream out;
    harness.manager.DebugResourceManager(out);
    const std::string type = TypeInfo(typeid(Probe)).GetTypeName();
    EXPECT_EQ(out.str(), "Type: " + type + "\na.png: 1\nEnd of Type: " + type + "\n");
}

// The unload events are handed straight to the handler and not queued, so each takes effect before
// the next look-up. After the named unload the pointer a must not be used again.
TEST(ResourceManager, UnloadingByNameAndEverything)
{
    ResourceHarness harness;
    harness.manager.LoadAsync<Probe>("a.png");
    harness.manager.LoadAsync<Probe>("b.png");
    ASSERT_TRUE(harness.SyncAll());
    Probe* a = harness.manager.GetResource<Probe>("a.png");
    ASSERT_NE(a, nullptr);

    ResourceToUnloadEvent<Probe> absent("nothing.png");
    harness.manager.HandleResourceToUnload(&absent);
    EXPECT_NE(harness.manager.GetResource<Probe>("a.png"), nullptr) << "an absent name changes nothing";
    ResourceToUnloadEvent<Probe> named("a.png");
    harness.manager.HandleResourceToUnload(&named);
    EXPECT_EQ(harness.manager.GetResource<Probe>("a.png"), nullptr);
    EXPECT_NE(harness.manager.GetResource<Probe>("b.png"), nullptr);

    Waiter forgotten;
    harness.manager.WaitForLoadNotification(&forgotten.object, "c.png");
    // The wait for c.png has to be registered before this call: the later load then succeeds, but
    // there is no waiter left to tell.
    harness.manager.UnloadAllResource();
    EXPECT_EQ(harness.manager.GetResource<Probe>("b.png"), nullptr);
    harness.manager.LoadAsync<Probe>("c.png");
    ASSERT_TRUE(harness.SyncAll());
    EXPECT_EQ(forgotten.Heard(), 0u) << "unloading everything forgets the waiters";
}

// An announcement still queued when its resource is unloaded carries no resource.
TEST(ResourceManager, AnAnnouncementQueuedPastItsResourceCarriesNone)
{
    const struct
    {
        const char* what;
        std::function<void(ResourceManager&)> unload;
    } cases[] = {
        {"by name",
         [](ResourceManager& m) {
             ResourceToUnloadEvent<Probe> named("x.png");
             m.HandleResourceToUnload(&named);
         }},
        {"everything", [](ResourceManager& m) { m.UnloadAllResource(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResourceHarness harness;
        Waiter waiter;
        harness.manager.WaitForLoadNotification(&waiter.object, "x.png");
        harness.manager.LoadAsync<Probe>("Assets\\x.png");
        // Finishes the resource and queues the announcement in the waiter's event manager. It is
        // not delivered until Heard, which leaves room for the unload in between.
        ASSERT_TRUE(harness.SyncAll());
        c.unload(harness.manager);
        ASSERT_EQ(waiter.Heard(), 1u);
        EXPECT_EQ(waiter.log.ready[0], nullptr);
    }
}

// The objects a level change frees stop waiting; the new level's objects wait on.
TEST(ResourceManager, ALevelChangeForgetsTheWaitsOfTheObjectsItFrees)
{
    const struct
    {
        const char* what;
        std::function<void(GameObjectFactory&, const json&)> change;
    } cases[] = {
        {"loaded in place", [](GameObjectFactory& f, const json& level) { f.Deserialize(level, ""); }},
        {"loaded aside and swapped in",
         [](GameObjectFactory& f, const json& level) {
             f.DeserializeAsync(level, "");
             f.SwapBuffer();
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Declared before the world, so the manager outlives the factory that is given its
        // address.
        ResourceHarness harness;
        World world;
        world.factory.SetResourceManager(&harness.manager);
        GameObject* leaving = world.Create();
        json level;
        // Saved while the world holds its one object, so loading the level puts a new object in
        // place of the one that is waiting.
        world.factory.Serialize(level);
        harness.manager.WaitForLoadNotification(leaving, "x.png");
        c.change(world.factory, level);

        GameObject* staying = world.factory.GetGameObject(0);
        ASSERT_NE(staying, nullptr);
        ReadyLog log;
        EventListener listener;
        listener.Register(staying->GetEventManager(), &log, &ReadyLog::OnReady);
        harness.manager.WaitForLoadNotification(staying, "x.png");
        Probe* probe = harness.Load<Probe>("Assets\\x.png");
        ASSERT_NE(probe, nullptr);
        staying->GetEventManager()->Update();
        EXPECT_EQ(log.ready, std::vector<Resource*>{probe});
        // Had the freed object's wait survived the change, its reference would make this 3.
        EXPECT_EQ(probe->GetReferenceCount(), 2) << "the new object's and this look-up's";
        world.factory.ClearFactory();
    }
}

TEST(ResourceManager, ThrowingLoadIsOneLineAndNeverHoldsTheLevel)
{
    ResourceHarness harness;
    Waiter waiter;
    harness.manager.WaitForLoadNotification(&waiter.object, "throw-load.png");
    // Capturing starts before the requests, since a worker may fail and write its line as soon as
    // it has the task. WaitForTasks then makes sure both lines are written before the text is
    // taken.
    testing::internal::CaptureStdout();
    harness.manager.LoadAsync<Probe>("Assets\\throw-load.png");
    harness.manager.LoadAsync<PathOnly>("Assets\\alloc.png");
    ASSERT_TRUE(harness.WaitForTasks());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Lines(output), 2) << output;
    EXPECT_NE(output.find("Assets\\throw-load.png"), std::string::npos) << output;
    EXPECT_NE(output.find("the probe refuses to load"), std::string::npos) << output;
    EXPECT_NE(output.find("Assets\\alloc.png"), std::string::npos) << output;
    // Probe has a default constructor, so an empty one can stand in for the failed load and still
    // answer its waiter. PathOnly has none, so its failure pushes nothing and its name stays
    // unlisted.
    EXPECT_EQ(harness.manager.GetToLoadCount(), 1u) << "only the empty probe was pushed";

    ASSERT_TRUE(harness.SyncAll());
    EXPECT_TRUE(harness.manager.IfAllLoaded());
    Probe* empty = harness.manager.GetResource<Probe>("throw-load.png");
    ASSERT_NE(empty, nullptr) << "listed under its name, like any failed resource";
    EXPECT_EQ(empty->postLoads, 0) << "never finished";
    EXPECT_EQ(waiter.Heard(), 1u);
    EXPECT_EQ(harness.manager.GetResource<PathOnly>("alloc.png"), nullptr);
}

TEST(ResourceManager, ThrowingPostLoadIsOneLineAndTheBatchGoesOn)
{
    ResourceHarness harness;
    // The finishing step runs in the sync, so the sync is held back until the capture has begun.
    harness.syncOnEvent = false;
    Waiter waiter;
    harness.manager.WaitForLoadNotification(&waiter.object, "throw-post.png");
    harness.manager.LoadAsync<Probe>("throw-post.png");
    // Waiting here puts the throwing resource in the queue ahead of the other three, so they show
    // that the batch continues after the throw.
    ASSERT_TRUE(harness.WaitForTasks());
    for (int i = 0; i < 3; ++i)
        harness.manager.LoadAsync<Probe>("after" + std::to_string(i) + ".png");
    ASSERT_TRUE(harness.WaitForTasks());
    testing::internal::CaptureStdout();
    harness.manager.SynchronizeData();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Lines(output), 1) << output;
    EXPECT_NE(output.find("throw-post.png : the probe refuses to finish"), std::string::npos) << output;
    EXPECT_NE(harness.manager.GetResource<Probe>("throw-post.png"), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(harness.manager.GetResource<Probe>("after" + std::to_string(i) + ".png")->postLoads, 1);
    EXPECT_EQ(waiter.Heard(), 1u);
}

// The initial load ends once nothing is left to come: a sync that empties the queue while
// a load still runs must not end it, or the level's scripts start before their resources.
TEST(ResourceManager, TheInitialLoadEndsOnlyWithNoLoadPending)
{
    ResourceHarness harness;
    harness.syncOnEvent = false;
    // Holds the GatedResource load back until the gate opens, while the Probe load can complete.
    // The gate is shared by the whole program, so it has to be opened again before the harness can
    // drain.
    g_resourceGateOpen = false;
    harness.manager.LoadAsync<Probe>("Assets\\quick.png");
    harness.manager.LoadAsync<GatedResource>("Assets\\slow.png");
    // The quick one is counted just before it reaches the queue: sync until it is taken.
    ASSERT_TRUE(OrvaneTest::WaitUntil([&] {
        harness.manager.SynchronizeData();
        return harness.manager.GetLoadCount() == 1;
    }));
    harness.events.Update();
    EXPECT_EQ(harness.finishes, 0u) << "a load is still running";
    EXPECT_TRUE(harness.manager.GetIfInitialLoad());
    EXPECT_FALSE(harness.manager.IfAllLoaded());

    g_resourceGateOpen = true;
    // From here the harness may sync on events again, so the slow load's own request can lead to
    // the sync that ends the initial load.
    harness.syncOnEvent = true;
    ASSERT_TRUE(harness.SyncAll());
    EXPECT_EQ(harness.finishes, 1u) << "the last load's own sync request ends it";
    EXPECT_FALSE(harness.manager.GetIfInitialLoad());
    EXPECT_NE(harness.manager.GetResource<GatedResource>("slow.png"), nullptr);
}

// A new initial load zeroes the counters while finished resources may still be queued: the
// load count then passes the to-load count, and "all loaded" must still come.
TEST(ResourceManager, AllLoadedComesAfterTheCountersAreZeroedMidLoad)
{
    ResourceHarness harness;
    harness.syncOnEvent = false;
    harness.manager.LoadAsync<Probe>("a.png");
    harness.manager.LoadAsync<Probe>("b.png");
    ASSERT_TRUE(harness.WaitForTasks());
    // Zeroes both counters while a.png and b.png are loaded but still queued. Only c.png is then
    // counted as requested, yet the sync takes all three, giving 3 loaded against 1 to load. A
    // test for equal counters would not hold here.
    harness.manager.SetIfInitialLoad(true);
    harness.manager.LoadAsync<Probe>("c.png");
    ASSERT_TRUE(harness.WaitForTasks());
    harness.manager.SynchronizeData();
    EXPECT_EQ(harness.manager.GetLoadCount(), 3u);
    EXPECT_EQ(harness.manager.GetToLoadCount(), 1u);
    EXPECT_TRUE(harness.manager.IfAllLoaded()) << "nothing runs and nothing waits";
}
