#include "System/Event/EventListener.h"
#include "System/Event/EventManager.h"
#include "System/Event/GameEvents.h"

#include "Support/EventProbes.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
constexpr int kPage = 64;

// Posts n pings and returns the slots they got, in posting order.
std::vector<PingEvent*> Post(EventManager& manager, int n)
{
    std::vector<PingEvent*> slots;
    for (int i = 0; i < n; ++i)
        slots.push_back(manager.QueueEvent<PingEvent>(i));
    return slots;
}

std::ptrdiff_t Stride(const std::vector<PingEvent*>& page)
{
    return reinterpret_cast<char*>(page[1]) - reinterpret_cast<char*>(page[0]);
}

// Whether the slots are the consecutive slots of one page.
bool OnePage(const std::vector<PingEvent*>& slots)
{
    for (std::size_t i = 1; i < slots.size(); ++i)
        if (reinterpret_cast<char*>(slots[i]) - reinterpret_cast<char*>(slots[i - 1]) != Stride(slots))
            return false;
    return true;
}
}

TEST(EventPool, PagesOf64GrowWhenTheLastFreeSlotIsTaken)
{
    EventManager manager;
    std::vector<PingEvent*> first = Post(manager, kPage);
    ASSERT_TRUE(OnePage(first));
    EXPECT_EQ(first[0]->value, 0);
    EXPECT_EQ(first[63]->value, 63);

    // The 64th post added the second page ahead of any release: after delivering all 64,
    // the next burst takes the second page's slots first, then the released ones in
    // order of release.
    manager.Update();
    std::vector<PingEvent*> second = Post(manager, kPage);
    EXPECT_TRUE(OnePage(second));
    for (PingEvent* slot : second)
        EXPECT_EQ(std::count(first.begin(), first.end(), slot), 0);
    std::vector<PingEvent*> third = Post(manager, kPage);
    EXPECT_EQ(third, first);
    // A third page came with the 128th outstanding event.
    PingEvent* next = manager.QueueEvent<PingEvent>(0);
    EXPECT_EQ(std::count(first.begin(), first.end(), next) + std::count(second.begin(), second.end(), next), 0);
}

TEST(EventPool, ReleasedSlotsComeBackInReleaseOrder)
{
    EventManager manager;
    std::vector<PingEvent*> first = Post(manager, kPage - 1); // slot 63 still free, no growth
    manager.Update();
    std::vector<PingEvent*> again = Post(manager, kPage - 1);
    // Slot 63 first, then slots 0.. as they were released.
    EXPECT_EQ(reinterpret_cast<char*>(again[0]), reinterpret_cast<char*>(first[62]) + Stride(first));
    EXPECT_EQ(std::vector<PingEvent*>(again.begin() + 1, again.end()),
              std::vector<PingEvent*>(first.begin(), first.end() - 1));
}

TEST(EventPool, SteadyPostAndDeliverStaysInTheFirstPage)
{
    EventManager manager;
    std::vector<PingEvent*> page = Post(manager, kPage - 1);
    manager.Update();
    std::set<PingEvent*> seen;
    for (int i = 0; i < 10 * kPage; ++i)
    {
        seen.insert(manager.QueueEvent<PingEvent>(i));
        seen.insert(manager.QueueEvent<PingEvent>(i));
        manager.Update();
    }
    // Slot 63 and the 63 slots above: the first page, never a new one.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kPage));
    for (PingEvent* slot : seen)
    {
        const std::ptrdiff_t offset = reinterpret_cast<char*>(slot) - reinterpret_cast<char*>(page[0]);
        EXPECT_TRUE(offset >= 0 && offset < kPage * Stride(page) && offset % Stride(page) == 0);
    }
}

TEST(EventPool, EachManagerHasItsOwnPool)
{
    EventManager one, two;
    std::vector<PingEvent*> a = Post(one, 3);
    std::vector<PingEvent*> b = Post(two, 3);
    EXPECT_TRUE(OnePage(a));
    EXPECT_TRUE(OnePage(b));
    EXPECT_NE(a[0], b[0]);
    one.Update();
    EXPECT_FALSE(InUse(a[0]));
    EXPECT_TRUE(InUse(b[0]));
}

TEST(EventPool, ReusingASlotDestroysTheOldEventFirst)
{
    CountedEvent::alive = 0;
    {
        EventManager manager;
        CountedEvent* first = manager.QueueEvent<CountedEvent>(std::string(100, 'x'));
        EXPECT_EQ(CountedEvent::alive, kPage); // the page's slots, nothing else
        EXPECT_EQ(first->text, std::string(100, 'x'));
        for (int i = 0; i < 3 * kPage; ++i)
        {
            manager.QueueEvent<CountedEvent>("event " + std::to_string(i));
            manager.Update();
        }
        EXPECT_EQ(CountedEvent::alive, kPage);
        manager.QueueEvent<CountedEvent>("never delivered");
    }
    // Undelivered events went with their pages.
    EXPECT_EQ(CountedEvent::alive, 0);
}

TEST(EventPool, FailedCopyLeavesQueueAndPoolSound)
{
    CountedEvent::alive = 0;
    {
        EventManager manager;
        std::vector<std::string> delivered;
        struct Reader
        {
            std::vector<std::string>* out;
            void Read(CountedEvent* e) { out->push_back(e->text); }
        } reader{&delivered};
        EventListener listener;
        listener.Register(&manager, &reader, &Reader::Read);

        CountedEvent* released = manager.QueueEvent<CountedEvent>(std::string(50, 'a'));
        manager.Update(); // its slot keeps the string until reused
        for (int i = 0; i < kPage - 1; ++i)
            manager.QueueEvent<CountedEvent>("filler");
        manager.Update();

        CountedEvent::failCopy = true;
        EXPECT_THROW(manager.QueueEvent<CountedEvent>(std::string(50, 'b')), std::runtime_error);
        CountedEvent::failCopy = false;
        manager.Update();
        EXPECT_EQ(delivered.size(), static_cast<std::size_t>(kPage)); // nothing was queued
        EXPECT_EQ(released->text, "default"); // the slot holds a fresh default event

        manager.QueueEvent<CountedEvent>("after");
        manager.Update();
        EXPECT_EQ(delivered.back(), "after");
    }
    EXPECT_EQ(CountedEvent::alive, 0);
}

TEST(EventPool, CustomEventSlotKeepsItsNameUntilReused)
{
    EventManager manager;
    CustomEvent* event = manager.QueueEvent<CustomEvent>("jump");
    manager.Update();
    EXPECT_EQ(event->m_name, "jump");
    EXPECT_FALSE(InUse(event));
}

namespace
{
// Whether every slot lies in the page of first, the page's first slot.
bool InPageOf(PingEvent* first, const std::vector<PingEvent*>& slots)
{
    const std::ptrdiff_t stride = sizeof(Page<PingEvent, kPage>::Data);
    for (PingEvent* slot : slots)
    {
        const std::ptrdiff_t offset = reinterpret_cast<char*>(slot) - reinterpret_cast<char*>(first);
        if (offset < 0 || offset >= kPage * stride || offset % stride != 0)
            return false;
    }
    return true;
}
}

// A thread keeps a few free slots of the last pool it posted to. When it posts elsewhere or
// ends, they go back: otherwise the pool would grow with fewer than 64 events outstanding.
TEST(EventPool, SlotsAThreadKeptComeBackWhenItLeaves)
{
    struct Case
    {
        const char* leave;
        bool onOtherThread;
    };
    for (const Case& c : {Case{"the thread ends", true}, Case{"the thread posts to another manager", false}})
    {
        SCOPED_TRACE(c.leave);
        EventManager manager, other;
        // Two posts leave a slot in the posting thread's keeping.
        std::vector<PingEvent*> early;
        auto postTwo = [&] {
            early = Post(manager, 2);
            if (!c.onOtherThread)
                other.QueueEvent<PingEvent>(0);
        };
        if (c.onOtherThread)
            std::thread(postTwo).join();
        else
            postTwo();
        manager.Update();

        std::vector<PingEvent*> burst = Post(manager, kPage);
        EXPECT_TRUE(InPageOf(early[0], burst));
        EXPECT_EQ(std::set<PingEvent*>(burst.begin(), burst.end()).size(), static_cast<std::size_t>(kPage));
    }
}

// A manager made where a destroyed one was is another manager: the slots a thread kept of
// the old pool went with it and are never handed out.
TEST(EventPool, KeptSlotsOfADestroyedManagerAreNeverUsed)
{
    std::optional<EventManager> manager(std::in_place);
    EventManager* const place = &*manager;
    Post(*manager, 2);
    manager.reset();
    manager.emplace();
    ASSERT_EQ(&*manager, place);

    int delivered = 0;
    struct Reader
    {
        int* count;
        void Read(PingEvent*) { ++*count; }
    } reader{&delivered};
    EventListener listener;
    listener.Register(&*manager, &reader, &Reader::Read);
    std::vector<PingEvent*> fresh = Post(*manager, kPage);
    EXPECT_TRUE(OnePage(fresh));
    manager->Update();
    EXPECT_EQ(delivered, kPage);
}
