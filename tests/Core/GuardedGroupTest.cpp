/*
 * Checks ReadGuardedGroup through a small loader. Each group takes one function that reads and one
 * that sets defaults; when a read in it fails, the defaults overwrite the whole group and the
 * loader goes on to the next one. A read outside a group lets its exception out to the caller.
 */
#include "Core/GuardedGroup.h"

#include "Core/JsonRead.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;

namespace
{
// These start values differ from both groups' defaults, so a group left untouched cannot pass for
// one that was defaulted.
struct Settings
{
    float speed = 0.0f;
    bool loop = false;
    int frame = 0;
};

// Two groups with defaults, then a required key, as the components read them.
Settings Read(const json& record)
{
    Settings settings;
    ReadGuardedGroup([&] {
        settings.speed = ReadFloat(record, "Speed");
        settings.loop = ReadValue<bool>(record, "Loop");
    }, [&] {
        settings.speed = 1.0f;
        settings.loop = true;
    });
    ReadGuardedGroup([&] { settings.frame = ReadValue<int>(record, "Frame"); }, [&] { settings.frame = -1; });
    // The value is not used; the call is there to throw when Name is missing or not a string.
    ReadValue<std::string>(record, "Name");
    return settings;
}
}

TEST(GuardedGroup, AnErrorGivesTheWholeGroupItsDefaultsAndReadingGoesOn)
{
    struct Case
    {
        json record;
        float speed;
        bool loop;
        int frame;
    };
    // 1e12 does not fit an int, so Frame falls back to -1 while the first group keeps its 2.5 and
    // false.
    const Case cases[] = {
        {{{"Speed", 2.5}, {"Loop", false}, {"Frame", 4}, {"Name", "a"}}, 2.5f, false, 4},
        // the value read before the failing key is replaced too
        {{{"Speed", 2.5}, {"Loop", "no"}, {"Frame", 4}, {"Name", "a"}}, 1.0f, true, 4},
        {{{"Loop", false}, {"Frame", 4}, {"Name", "a"}}, 1.0f, true, 4},
        {{{"Speed", 2.5}, {"Loop", false}, {"Frame", 1e12}, {"Name", "a"}}, 2.5f, false, -1},
        {{{"Name", "a"}}, 1.0f, true, -1},
    };
    for (const Case& c : cases)
    {
        const Settings settings = Read(c.record);
        EXPECT_EQ(settings.speed, c.speed) << c.record;
        EXPECT_EQ(settings.loop, c.loop) << c.record;
        EXPECT_EQ(settings.frame, c.frame) << c.record;
    }
}

TEST(GuardedGroup, RequiredKeysOutsideAGroupStillEndTheLoad)
{
    EXPECT_THROW(Read({{"Speed", 2.5}, {"Loop", false}, {"Frame", 4}}), json::out_of_range);
    EXPECT_THROW(Read({{"Name", 3}}), json::type_error);
}
