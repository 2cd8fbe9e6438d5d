/*
 * Checks that a name entered twice is held twice in order of entry and needs two removals, each
 * taking the earliest occurrence, while removing a name that is not held returns false and leaves
 * the count as it was.
 */
#include "System/Graphics/PendingNames.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;

TEST(PendingNames, EachRemovalTakesOneOccurrenceAndUnknownNamesChangeNothing)
{
    PendingNames names;
    names.Add("a.fbx");
    names.Add("b.png");
    names.Add("a.fbx");

    EXPECT_FALSE(names.Remove("c.ttf"));
    EXPECT_EQ(names.GetCount(), 3u);

    EXPECT_TRUE(names.Remove("a.fbx"));
    EXPECT_TRUE(names.Contains("a.fbx")) << "entered twice, so one ready event is not enough";
    EXPECT_EQ(names.GetNames(), (std::list<std::string>{"b.png", "a.fbx"})) << "the first occurrence goes";

    EXPECT_TRUE(names.Remove("a.fbx"));
    EXPECT_FALSE(names.Contains("a.fbx"));
    EXPECT_FALSE(names.Remove("a.fbx"));
    EXPECT_TRUE(names.Remove("b.png"));
    EXPECT_TRUE(names.IsEmpty());
}
