/*
 * Compares the paged object and component pools with a small reference model, then pins particular
 * behaviours with fixed sequences. The random tests apply each step to pool and model alike,
 * compare the results, and then compare the counters, pages and free list. The fixed tests cover
 * reuse order, chosen indices, iterators, clearing, swapping and the saved form. Throughout, pages
 * hold 64 slots, the index freed last is handed out first, and growth leaves existing elements at
 * their addresses.
 */
#include "Components/Component.h"
#include "Core/Json.h"
#include "System/GameObjects/Factory.h"
#include "System/GameObjects/GFactory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

using namespace OrvaneEngine;

namespace
{
// Has two roles: passed to create it lets the pool pick the index, and returned from create it
// means a chosen index was refused.
constexpr unsigned kAny = GFactory::kAnyIndex;

// A component that counts its live instances, to see pages built and dropped whole.
struct CountedComponent : Component
{
    // Shared by all instances in the program, so an exact count holds just while no other pool of
    // this type is alive. The tests keep such pools local for that reason.
    static inline int live = 0;
    CountedComponent() { ++live; }
    // Copies are counted too, or the destructor would subtract more than was ever added.
    CountedComponent(const CountedComponent& o) : Component(o) { ++live; }
    ~CountedComponent() override { --live; }
    void Initialize() override {}
    void Destroy() override {}
    json Serialize() const override { return {}; }
    void Deserialize(const json&) override {}
};

// What a pool must do, written the plain way.
struct ModelPool
{
    // The order is part of the contract: ExpectMatches compares this list with the pool's own,
    // element by element.
    std::vector<unsigned> freeStack; // top last
    // Starts with one page and no elements, which is the state of a newly built pool.
    unsigned elements = 0, capacity = 64, pages = 1;

    bool IsFree(unsigned i) const { return std::find(freeStack.begin(), freeStack.end(), i) != freeStack.end(); }
    // Pops the free stack first and takes a new index when it is empty. In that case all slots
    // handed out so far are live, so the element count is itself the next index. With 0 to 63
    // taken, elements is 64, which reaches the capacity, so a second page is added and 64 is
    // returned.
    unsigned CreateAny()
    {
        unsigned index;
        if (!freeStack.empty())
        {
            index = freeStack.back();
            freeStack.pop_back();
        }
        else
        {
            if (elements >= capacity)
            {
                ++pages;
                capacity += 64;
            }
            index = elements;
        }
        ++elements;
        return index;
    }
    // Accepts just an index that is on the free stack, and so never grows the pool. It is removed
    // from wherever it stands while the others keep their order: choosing 9 from 3, 9, 12 leaves
    // 3, 12.
    unsigned CreateChosen(unsigned i)
    {
        auto found = std::find(freeStack.begin(), freeStack.end(), i);
        if (found == freeStack.end())
            return kAny;
        freeStack.erase(found);
        ++elements;
        return i;
    }
    // Refuses an index past the pages or one already free. The tests pass in either a live index
    // or one of those two kinds. A returned index goes on top of the stack and is the next to be
    // reused.
    bool Destroy(unsigned i)
    {
        if (i >= pages * 64 || IsFree(i))
            return false;
        --elements;
        freeStack.push_back(i);
        return true;
    }
};

template <typename Pool>
void ExpectMatches(Pool& pool, const ModelPool& model)
{
    ASSERT_EQ(pool.size(), model.elements);
    ASSERT_EQ(pool.capacity(), model.capacity);
    ASSERT_EQ(pool.pageNo(), model.pages);
    // The real number of pages is compared as well as the counter, so the two cannot drift apart
    // unnoticed.
    ASSERT_EQ(pool.data().size(), model.pages);
    ASSERT_EQ(pool.indices().freeIndices(), model.freeStack);
}

// Every slot once, in index order, with the page numbers the pages give.
template <typename Pool>
void ExpectWalk(Pool& pool)
{
    unsigned visited = 0;
    for (auto it = pool.begin(); it != pool.end(); ++it, ++visited)
    {
        ASSERT_EQ(&*it, &pool[visited]);
        // Page numbers count from 1: slot 63 gives 63 / 64 + 1 = 1 and slot 64 gives 2.
        ASSERT_EQ(it.GetPageNumber(), visited / 64 + 1);
        ASSERT_EQ(it - pool.begin(), visited);
    }
    // A walk covers the capacity, not the size, so free and unused slots are visited as well. Code
    // that wants live objects has to filter them.
    EXPECT_EQ(visited, pool.capacity());
}

void ExpectBadSubscript(GFactory& pool, unsigned index)
{
    try
    {
        pool.at(index);
        FAIL() << index << " resolved";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
}
}

TEST(PagedPoolTest, RandomCreatesAndDestroysFollowTheModel)
{
    // The fixed seed makes a failing step repeatable.
    std::mt19937 random(1234);
    GFactory pool(nullptr, 64);
    ModelPool model;
    std::set<unsigned> live;
    std::vector<GameObject*> addresses;

    for (int step = 0; step < 6000; ++step)
    {
        // In the first half, 0 to 59 creates, 60 to 69 asks for a chosen index, 70 to 94 destroys,
        // and 95 to 99 gives back something not handed out. In the second half the first three
        // ranges become 0 to 34, 35 to 44 and 45 to 94. When nothing is live, a destroy roll falls
        // through to the last branch.
        const unsigned dice = random() % 100;
        // Grow more than shrink in the first half, then the other way round.
        const unsigned createShare = step < 3000 ? 60 : 35;
        if (dice < createShare)
        {
            const unsigned index = pool.create(kAny);
            ASSERT_EQ(index, model.CreateAny());
            live.insert(index);
        }
        else if (dice < createShare + 10)
        {
            // A chosen index: free or not, half and half.
            unsigned chosen = random() % (model.capacity + 10);
            // The draw above reaches capacity + 9, so it can also lie past the pages. The empty
            // test has to come first here, since a modulo by the size of an empty stack would
            // divide by zero.
            if (!model.freeStack.empty() && random() % 2)
                chosen = model.freeStack[random() % model.freeStack.size()];
            const unsigned index = pool.create(chosen);
            ASSERT_EQ(index, model.CreateChosen(chosen)) << "chosen " << chosen;
            if (index != kAny)
                live.insert(index);
        }
        else if (dice < 95 && !live.empty())
        {
            auto it = std::next(live.begin(), random() % live.size());
            GameObject* object = pool.destroy(*it);
            // destroy answers with the address of the slot given back, and with null for an index
            // it refuses, as the last branch checks.
            ASSERT_EQ(object, &pool[*it]);
            ASSERT_TRUE(model.Destroy(*it));
            live.erase(it);
        }
        else
        {
            // Giving back what is not handed out: a free index or one past the pages.
            const unsigned index = model.freeStack.empty() || random() % 2 ? model.pages * 64 + random() % 5
                                                                             : model.freeStack.front();
            // With an empty free stack the index is one of the five just past the pages. Otherwise
            // half of the picks take the index at the bottom of the stack.
            ASSERT_EQ(pool.destroy(index), nullptr);
            ASSERT_FALSE(model.Destroy(index));
        }
        ExpectMatches(pool, model);

        // Elements never move, and growth stamps the ids of the pages it appends.
        while (addresses.size() < pool.capacity())
        {
            const unsigned i = static_cast<unsigned>(addresses.size());
            addresses.push_back(&pool[i]);
            // The first page is left unstamped even for slots that were created, so slot 63
            // reports kNoId while slot 64 reports 64.
            EXPECT_EQ(pool[i].GetID(), i < 64 ? GameObject::kNoId : i);
        }
        if (step % 500 == 0)
        {
            // Addresses recorded when a slot first appeared are compared again after later growth.
            // The scan covers the whole pool, so it runs on every 500th step.
            for (unsigned i = 0; i < addresses.size(); ++i)
                ASSERT_EQ(addresses[i], &pool.at(i));
            ExpectWalk(pool);
        }
    }
    // Makes sure the random run really grew the pool; otherwise the checks on growth would have
    // proved little.
    EXPECT_GT(model.pages, 3u);
}

TEST(PagedPoolTest, ComponentPoolFollowsTheModelAndStampsComponentIds)
{
    std::mt19937 random(99);
    Factory<CountedComponent> pool;
    ModelPool model;
    std::vector<unsigned> live;
    for (int step = 0; step < 3000; ++step)
    {
        // Creates in about two of three steps, and whenever nothing is live, so the modulo in the
        // other branch never sees a size of zero.
        if (random() % 3 != 0 || live.empty())
        {
            const unsigned index = pool.create();
            ASSERT_EQ(index, model.CreateAny());
            live.push_back(index);
        }
        else
        {
            const unsigned at = random() % live.size();
            ASSERT_TRUE(pool.release(live[at]));
            ASSERT_FALSE(pool.release(live[at])); // a second give-back is refused
            ASSERT_TRUE(model.Destroy(live[at]));
            live.erase(live.begin() + at);
        }
        ExpectMatches(pool, model);
    }
    // Each slot of each page holds a constructed component, live or not, so the count matches the
    // capacity and not the size.
    EXPECT_EQ(CountedComponent::live, static_cast<int>(pool.capacity()));
    for (unsigned i = 64; i < pool.capacity(); ++i)
        ASSERT_EQ(pool[i].GetComponentID(), i);
    // Slot 0 has been handed out, yet its id is still kNone: create does not set ids on the first
    // page, so whoever takes a slot there must do it.
    EXPECT_EQ(pool[0].GetComponentID(), Component::kNone);
}

TEST(PagedPoolTest, NewPoolGrowthAndReuseOrder)
{
    GFactory pool(nullptr, 64);
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(pool.capacity(), 64u);
    EXPECT_EQ(pool.pageSize(), 64u);
    EXPECT_EQ(pool.pageNo(), 1u);
    // empty() speaks of pages, not elements. A new pool has size 0 but already owns a page, so it
    // is not empty; clear() is what makes this true.
    EXPECT_FALSE(pool.empty());
    for (unsigned i = 0; i < 64; ++i)
        ASSERT_EQ(pool.create(kAny), i);
    EXPECT_EQ(pool.create(kAny), 64u);
    EXPECT_EQ(pool.capacity(), 128u);
    EXPECT_EQ(pool.pageNo(), 2u);
    EXPECT_EQ(pool[64].GetID(), 64u);
    EXPECT_EQ(pool[127].GetID(), 127u);

    pool.destroy(5);
    pool.destroy(9);
    // 5 was given back first and 9 last, so 9 returns first and then 5. A new index, 65, follows
    // once the free list has run out.
    EXPECT_EQ(pool.create(kAny), 9u);
    EXPECT_EQ(pool.create(kAny), 5u);
    EXPECT_EQ(pool.create(kAny), 65u);

    EXPECT_EQ(&pool.at(63), &pool.data().front()[63]);
    ExpectBadSubscript(pool, 128);
}

TEST(PagedPoolTest, ChosenIndexLeavesTheOtherFreeIndicesInOrder)
{
    GFactory pool(nullptr, 64);
    for (unsigned i = 0; i < 13; ++i)
        pool.create(kAny);
    pool.destroy(3);
    pool.destroy(9);
    pool.destroy(12);
    EXPECT_EQ(pool.create(9), 9u);
    EXPECT_EQ(pool.indices().freeIndices(), (std::vector<unsigned>{3, 12}));
    // Thirteen were created, three given back and one of those taken again: 13 - 3 + 1 = 11.
    EXPECT_EQ(pool.size(), 11u);

    // Not free: handed out, never handed out, or the free list empty.
    for (unsigned refused : {9u, 40u, 500u})
        EXPECT_EQ(pool.create(refused), kAny) << refused;
    // These two calls take 12 and then 3, which empties the free list. Asking for 3 is then
    // refused because it is live again, and the refusal leaves the size at 13.
    pool.create(kAny);
    pool.create(kAny);
    EXPECT_EQ(pool.create(3), kAny);
    EXPECT_EQ(pool.size(), 13u);
    EXPECT_TRUE(pool.indices().freeIndices().empty());
    EXPECT_EQ(pool.capacity(), 64u);
}

TEST(PagedPoolTest, IteratorsAcrossPages)
{
    GFactory pool(nullptr, 64);
    for (unsigned i = 0; i < 65; ++i)
        pool.create(kAny);
    ExpectWalk(pool);

    // Position 64 is the first slot of the second page, so the single step back below has to cross
    // into slot 63 of the first.
    auto a = pool.begin() + 64;
    EXPECT_EQ(a.GetPageNumber(), 2u);
    EXPECT_EQ(&*a, &pool[64]);
    auto b = a - 1;
    EXPECT_EQ(b.GetPageNumber(), 1u);
    EXPECT_EQ(&*b, &pool[63]);
    EXPECT_EQ(a - b, 1u);
    EXPECT_TRUE(a > b && b < a && a >= b && b <= a);
    EXPECT_TRUE(a != b);

    auto last = pool.begin() + 127;
    EXPECT_TRUE(++last == pool.end());
    EXPECT_TRUE(++last == pool.end()); // not advanced further
    auto first = pool.begin();
    // Stepping back from the first slot stays there, as stepping past the end stays at the end.
    EXPECT_TRUE(--first == pool.begin());
    EXPECT_TRUE((pool.begin() + 0) == pool.begin());
    // Subtracting a negative distance does not move forward to slot 3; the position stays at the
    // beginning.
    EXPECT_TRUE((pool.begin() - -3) == pool.begin());

    auto copy = a;
    EXPECT_EQ(&*copy++, &pool[64]);
    EXPECT_EQ(&*copy, &pool[65]);

    // An iterator built without a pool still answers: it reports page 1 and equals another one
    // built the same way.
    decltype(pool.begin()) none;
    EXPECT_EQ(none.GetPageNumber(), 1u);
    EXPECT_TRUE(none == decltype(pool.begin())());
}

TEST(PagedPoolTest, WalkVisitsAPageAppendedDuringIt)
{
    GFactory pool(nullptr, 64);
    unsigned visited = 0;
    // The condition asks for end() again on each turn. At slot 10 the pool grows from one page to
    // three, and the same iterator goes on through all 3 * 64 = 192 slots.
    for (auto it = pool.begin(); it != pool.end(); ++it, ++visited)
        if (visited == 10)
            while (pool.pageNo() < 3)
                pool.create(kAny);
    EXPECT_EQ(visited, 192u);

    // Standing at the end, a walk goes on into a page appended since.
    GFactory other(nullptr, 64);
    auto it = other.begin() + 63;
    ++it;
    ASSERT_TRUE(it == other.end());
    for (unsigned i = 0; i < 65; ++i)
        other.create(kAny);
    // The 65 creates appended a page holding slot 64. The iterator was left at the old end, and
    // one more step takes it into that page.
    ++it;
    EXPECT_EQ(&*it, &other[64]);
}

TEST(PagedPoolTest, ClearInitializeAndSwap)
{
    // These addresses are made up and serve just as two distinct values to compare, so nothing in
    // this test may dereference them.
    GameObjectFactory* ownerA = reinterpret_cast<GameObjectFactory*>(0x10);
    GameObjectFactory* ownerB = reinterpret_cast<GameObjectFactory*>(0x20);
    GFactory a(ownerA, 64), b(ownerB, 64);
    for (unsigned i = 0; i < 70; ++i)
        a.create(kAny);
    a.destroy(2);
    GameObject* element = &a[66];

    // Swapping exchanges pages, counters and free list, while each pool keeps its owner.
    // Afterwards b holds 69 elements on two pages with index 2 free, and a holds the unused single
    // page. The elements themselves do not move.
    a.swap(b);
    EXPECT_EQ(a.owner(), ownerA);
    EXPECT_EQ(b.owner(), ownerB);
    EXPECT_EQ(&b[66], element);
    EXPECT_EQ(b.size(), 69u);
    EXPECT_EQ(b.pageNo(), 2u);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(b.create(kAny), 2u);
    EXPECT_EQ(b[0].GetGameObjectFactory(), ownerA); // elements keep what they were built with
    EXPECT_EQ(a[0].GetGameObjectFactory(), ownerB);

    // Leaves 7 on the free list, so the create after initialize can show that the list was reset
    // as well: it returns 0, not 7.
    b.destroy(7);
    // Drops the pages but leaves size and capacity at 69 and 128, so the counters say nothing
    // about stored elements until initialize has run.
    b.clear();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.size(), 69u);
    EXPECT_EQ(b.capacity(), 128u);
    EXPECT_TRUE(b.begin() == b.end());
    auto it = b.begin();
    EXPECT_TRUE(++it == b.end());

    b.initialize();
    EXPECT_FALSE(b.empty());
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(b.capacity(), 64u);
    EXPECT_EQ(b.pageNo(), 1u);
    EXPECT_EQ(b.create(kAny), 0u);
    // The page built by initialize takes the pool's own owner, whereas the page that came in
    // through the swap still named ownerA.
    EXPECT_EQ(b[0].GetGameObjectFactory(), ownerB);

    {
        // Pages are built and dropped whole, live slots or not.
        Factory<CountedComponent> components;
        EXPECT_EQ(CountedComponent::live, 64);
        for (unsigned i = 0; i < 65; ++i)
            components.create();
        EXPECT_EQ(CountedComponent::live, 128);
        // The 65th create had appended a second page, giving 128 instances. initialize returns to
        // a single new page, so 64 remain and slot 0 is no longer alive.
        components.initialize();
        EXPECT_EQ(CountedComponent::live, 64);
        EXPECT_FALSE(components[0].GetIfAlive());
        EXPECT_EQ(components[0].GetAttachedGOID(), Component::kNone);
    }
    EXPECT_EQ(CountedComponent::live, 0);
}

TEST(PagedPoolTest, SavedFormRoundTrips)
{
    GFactory pool(nullptr, 64);
    for (unsigned i = 0; i < 70; ++i)
        pool.create(kAny);
    for (unsigned i : {3u, 9u, 12u})
        pool.destroy(i);
    json section;
    pool.serialize(section);
    // The free list is saved from the top of the stack down, so 3, 9, 12 in memory becomes 12, 9,
    // 3. Loading has to turn it round again, or the loaded pool would hand out 3 first instead of
    // 12.
    EXPECT_EQ(section, json::parse(R"({"NoOfElements": 67, "CapacityOfVector": 128, "NoOfPages": 2,
                                        "PageSize": 64, "FreeIndices": [12, 9, 3]})"));
    EXPECT_EQ(pool.indices().freeIndices(), (std::vector<unsigned>{3, 9, 12}));

    GFactory loaded(nullptr, 64);
    pool[5].SetName("old");
    loaded.deserialize(section);
    EXPECT_EQ(loaded.size(), 67u);
    EXPECT_EQ(loaded.capacity(), 128u);
    EXPECT_EQ(loaded.pageNo(), 2u);
    EXPECT_EQ(loaded.data().size(), 2u);
    EXPECT_EQ(loaded[100].GetID(), GameObject::kNoId); // rebuilt pages are not stamped
    EXPECT_EQ(loaded.create(kAny), 12u);
    EXPECT_EQ(loaded.create(9), 9u);
    EXPECT_EQ(loaded.destroy(3), nullptr); // still free
}

TEST(PagedPoolTest, SavedFormFallbacksAndFailures)
{
    // A saved section as text, with the page count, page size and capacity expected after loading
    // it.
    struct Case
    {
        const char* section;
        unsigned pages, pageSize, capacity;
    };
    // A missing page size, a page count that is a string, and a page size of 0 each fall back to
    // one page of 64. A page count of 0 beside a valid page size is taken literally and leaves the
    // pool without pages. Capacity is taken from the section as written, which is why 192 stands
    // beside a single page in the first row.
    const Case cases[] = {
        {R"({"NoOfElements": 0, "CapacityOfVector": 192, "NoOfPages": 3, "FreeIndices": []})", 1, 64, 192},
        {R"({"NoOfElements": 0, "CapacityOfVector": 64, "NoOfPages": "3", "PageSize": 64, "FreeIndices": []})",
         1, 64, 64},
        {R"({"NoOfElements": 0, "CapacityOfVector": 64, "NoOfPages": 2, "PageSize": 0, "FreeIndices": []})", 1, 64,
         64},
        {R"({"NoOfElements": 0, "CapacityOfVector": 64, "NoOfPages": 0, "PageSize": 64, "FreeIndices": []})", 0, 64,
         64},
    };
    for (const Case& c : cases)
    {
        GFactory pool(nullptr, 64);
        pool.deserialize(json::parse(c.section));
        EXPECT_EQ(pool.pageNo(), c.pages) << c.section;
        EXPECT_EQ(pool.data().size(), c.pages) << c.section;
        EXPECT_EQ(pool.pageSize(), c.pageSize) << c.section;
        EXPECT_EQ(pool.capacity(), c.capacity) << c.section;
        EXPECT_EQ(pool.empty(), c.pages == 0) << c.section;
    }

    // A missing required key: the counters read before it are kept, pages and free list are not touched.
    GFactory pool(nullptr, 64);
    for (unsigned i = 0; i < 3; ++i)
        pool.create(kAny);
    pool.destroy(1);
    GameObject* first = &pool[0];
    EXPECT_THROW(pool.deserialize(json::parse(R"({"NoOfElements": 9, "CapacityOfVector": 640})")), json::out_of_range);
    EXPECT_EQ(pool.size(), 9u);
    EXPECT_EQ(pool.capacity(), 640u);
    EXPECT_EQ(&pool[0], first);
    EXPECT_EQ(pool.indices().freeIndices(), std::vector<unsigned>{1});
    // A required key of the wrong type throws type_error, unlike an absent one, which throws
    // out_of_range. The optional page count is treated differently: as a string it led to the
    // fallback above.
    EXPECT_THROW(pool.deserialize(json::parse(R"({"NoOfElements": 9, "CapacityOfVector": 64, "FreeIndices": 4})")),
                 json::type_error);
    EXPECT_THROW(pool.deserialize(json::parse(R"({"NoOfElements": "x", "CapacityOfVector": 64, "FreeIndices": []})")),
                 json::type_error);
}
