/*
 * Races four requester threads, one waiting thread and the main thread on a single
 * ResourceManager, then checks the totals once they have all stopped. The workers only ask for
 * loads or waits; finishing is left to the main thread, which pumps the harness's events and
 * synchronizes when a flag there asks for it. The checks need an order: join the threads, drain
 * what is left with SyncAll, then look each name up and update its object's event manager.
 */
#include "System/GameObjects/GameObject.h"
#include "System/Graphics/ResourceManager.h"

#include "Support/ResourceHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

using namespace OrvaneEngine;
using OrvaneTest::ResourceHarness;

namespace
{
struct Counted : Resource
{
    Counted() = default;
    explicit Counted(const std::string& path) : Resource(FileName(path)) {}
    void Load(const std::string&) override {}
    void Unload() override {}
    void PostLoad(ResourceManager*) override { ++postLoads; }
    int postLoads = 0;
};

struct Heard
{
    int count = 0;
    void OnReady(ResourceReadyEvent*) { ++count; }
};
}

// Requests for overlapping names from several threads while the main thread finishes them
// and a level loader's thread waits for them: every name is finished once, every waiter
// told once, and the counters agree.
TEST(ResourceManagerConcurrency, OverlappingRequestsFinishEachNameOnce)
{
    constexpr int kNames = 120;
    constexpr int kRequesters = 4;
    ResourceHarness harness(3);

    std::vector<GameObject> objects(kNames);
    std::vector<Heard> heard(kNames);
    std::vector<EventListener> listeners(kNames);
    for (int i = 0; i < kNames; ++i)
        listeners[i].Register(objects[i].GetEventManager(), &heard[i], &Heard::OnReady);

    // Four requesters and one waiter make 5; each thread takes itself off as its last step, so 0
    // means no more requests will come.
    std::atomic<int> running{kRequesters + 1};
    std::vector<std::thread> threads;
    for (int t = 0; t < kRequesters; ++t)
        threads.emplace_back([&, t] {
            std::vector<int> order(kNames);
            for (int i = 0; i < kNames; ++i)
                order[i] = i;
            // Seeding with the thread's number gives each requester its own order, repeated on
            // each run with the same library.
            std::shuffle(order.begin(), order.end(), std::mt19937(t));
            for (int i : order)
                harness.manager.LoadAsync<Counted>("Folder" + std::to_string(t) + "\\n" + std::to_string(i) + ".png");
            --running;
        });
    threads.emplace_back([&] {
        for (int i = kNames - 1; i >= 0; --i)
            harness.manager.WaitForLoadNotification(&objects[i], "n" + std::to_string(i) + ".png");
        --running;
    });

    while (running.load() != 0)
    {
        harness.events.Update();
        if (harness.reSyncAsked)
        {
            harness.reSyncAsked = false;
            harness.manager.SynchronizeData();
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_TRUE(harness.SyncAll());

    EXPECT_EQ(harness.manager.GetLoadCount(), harness.manager.GetToLoadCount());
    // Not an equality: two threads may queue one name before it is listed, and the duplicate is
    // counted as well.
    EXPECT_GE(harness.manager.GetToLoadCount(), unsigned(kNames));
    EXPECT_EQ(harness.manager.GetPendingLoadCount(), 0u);
    for (int i = 0; i < kNames; ++i)
    {
        Counted* resource = harness.manager.GetResource<Counted>("n" + std::to_string(i) + ".png");
        ASSERT_NE(resource, nullptr) << i;
        EXPECT_EQ(resource->postLoads, 1) << i;
        EXPECT_EQ(resource->GetReferenceCount(), 2) << "the waiter's and this look-up's";
        // The announcement stays queued in the object's own event manager until this update
        // delivers it.
        objects[i].GetEventManager()->Update();
        EXPECT_EQ(heard[i].count, 1) << i;
    }
}
