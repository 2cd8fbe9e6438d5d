/*
 * Checks that the type wrapper compares, orders and hashes by the type it wraps, that its printed
 * names follow one fixed form, and that the engine's exception keeps its code and message when
 * copied or caught as a standard exception.
 */
#include "Components/Transform.h"
#include "Core/OEException.h"
#include "Core/TypeInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <unordered_map>

namespace OrvaneEngine
{
struct SomeEvent
{
};
template <typename T>
struct Holder
{
};
}

using namespace OrvaneEngine;

TEST(TypeInfoTest, IdentityOrderingAndHashing)
{
    const TypeInfo a(typeid(Transform)), a2(typeid(Transform)), b(typeid(SomeEvent));
    EXPECT_TRUE(a == a2);
    EXPECT_FALSE(a != a2);
    EXPECT_TRUE(a != b);
    // Exactly one direction may hold, but which one is up to the compiler's type ordering, so the
    // test does not name it.
    EXPECT_NE(a < b, b < a);
    EXPECT_FALSE(a < a2);
    // Equal keys must hash equally, or the lookup below with a freshly built key would miss its
    // entry.
    EXPECT_EQ(TypeInfoHasher{}(a), TypeInfoHasher{}(a2));

    std::unordered_map<TypeInfo, int, TypeInfoHasher> table{{a, 1}, {b, 2}};
    EXPECT_EQ(table.at(TypeInfo(typeid(Transform))), 1);
    std::map<TypeInfo, int> ordered{{a, 1}, {b, 2}};
    EXPECT_EQ(ordered.size(), 2u);

    TypeInfo c = b;
    c = a;
    // Assignment makes c refer to the other type's information, so the wrapper can be reseated
    // after construction.
    EXPECT_EQ(&c.GetTypeInfo(), &typeid(Transform));
}

TEST(TypeInfoTest, NamesReadAsTheLevelFilesExpect)
{
    EXPECT_EQ(TypeInfo(typeid(Transform)).GetTypeName(), "class OrvaneEngine::Transform");
    // SomeEvent is declared as a struct, yet its name must still begin with "class".
    EXPECT_EQ(TypeInfo(typeid(SomeEvent)).GetTypeName(), "class OrvaneEngine::SomeEvent");
    // The prefix appears once at the front; the template argument goes without it.
    EXPECT_EQ(TypeInfo(typeid(Holder<Transform>)).GetTypeName(),
              "class OrvaneEngine::Holder<OrvaneEngine::Transform>");
}

TEST(OEExceptionTest, CarriesCodeAndMessage)
{
    const OEException e(OEException::NOT_FOUND, "class OrvaneEngine::Decal Not Found");
    EXPECT_STREQ(e.what(), "class OrvaneEngine::Decal Not Found");
    // Pins the number behind NOT_FOUND, so reordering the codes would fail here.
    EXPECT_EQ(e.code(), 4);
    const OEException copy(e);
    EXPECT_EQ(copy.code(), OEException::NOT_FOUND);
    EXPECT_STREQ(copy.what(), e.what());

    try
    {
        throw OEException(OEException::SCRIPT_ERROR, "boom");
    }
    catch (const std::exception& ex)
    {
        EXPECT_STREQ(ex.what(), "boom");
    }
}
