/*
 * Checks that an object reference is a bare id, looked up on use through a static factory pointer.
 * A factory sets that pointer when it is built and it is null again once the factory is gone, so
 * resolving needs a living factory. The bool conversion looks at the id alone.
 */
#include "Core/OEGORef.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/GameObjects/OERef.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace OrvaneEngine;

namespace
{
// Passes when Get throws out_of_range with exactly this text. FAIL leaves this helper, not the
// calling test.
void ExpectBadSubscript(const OEGORef& ref)
{
    try
    {
        ref.Get();
        FAIL() << "id " << ref.GetID() << " resolved";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
}
}

TEST(OEGORefTest, ConvertsToBoolByIdOnly)
{
    EXPECT_FALSE(OEGORef());
    EXPECT_FALSE(OEGORef(static_cast<GameObject*>(nullptr)));
    // Id 0 is a valid reference; the id that means none is 0xFFFFFFFF.
    EXPECT_TRUE(OEGORef(0u));
    GameObject object;
    object.SetID(7);
    OEGORef ref;
    ref = object;
    EXPECT_EQ(ref.GetID(), 7u);
    ref.Release();
    EXPECT_EQ(ref.GetID(), 0xFFFFFFFFu);
    EXPECT_FALSE(OERef<GameObject>());
    EXPECT_EQ(OERef<GameObject>().GetID(), 0xFFFFFFFFu);
}

TEST(OEGORefTest, ResolvesThroughThePagesOfTheFactory)
{
    GameObjectFactory factory;
    EXPECT_EQ(OEGORef::pGOFactory, &factory);
    GFactory& pool = factory.GetGameObjectPool();
    // Growth to three pages.
    for (unsigned i = 0; i < 131; ++i)
        pool.create(GFactory::kAnyIndex);
    ASSERT_EQ(pool.pageNo(), 3u);

    const OEGORef ref(130u);
    EXPECT_EQ(ref.Get(), &pool.data().back()[2]); // page 2, slot 2
    EXPECT_EQ(ref->GetID(), 130u);
    EXPECT_EQ(&*ref, ref.Get());
    EXPECT_EQ(&ref.GetRef(), &pool[130]);

    // A dead object still resolves; callers test the alive flag.
    ref->SetIfAlive(false);
    EXPECT_FALSE(OEGORef(130u)->GetIfAlive());

    ExpectBadSubscript(OEGORef());
    // Three pages hold ids 0 to 191, so 192 is the first one outside.
    ExpectBadSubscript(OEGORef(192u));
}

TEST(OEGORefTest, FactoryGoneMeansNoResolver)
{
    {
        GameObjectFactory factory;
    }
    EXPECT_EQ(OEGORef::pGOFactory, nullptr);
}
