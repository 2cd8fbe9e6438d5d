/*
 * Checks that a JSON value becomes a float, unsigned or bool only when that type can hold it, and
 * that dropping an entry prints one line and adds one to a running count.
 */
#include "Core/SettingsEntry.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using namespace OrvaneEngine;

// A hand-edited number is used only when the setting's type holds it exactly enough.
TEST(SettingsEntry, NumbersOutsideTheirTypeAreNotUsed)
{
    struct Case
    {
        json value;
        std::optional<float> asFloat;
        std::optional<unsigned> asUnsigned;
    };
    // 4294967295 is the largest 32-bit unsigned value, and its nearest float is 4294967296, so
    // rounding is accepted for floats. One more no longer fits unsigned. 3.0 is whole and passes
    // as 3u, but 0.5 does not. -1e39 lies beyond the float range of about 3.4e38.
    const Case cases[] = {
        {0.5, 0.5f, std::nullopt},
        {7, 7.0f, 7u},
        {4294967295u, 4294967296.0f, 4294967295u},
        {4294967296ull, 4294967296.0f, std::nullopt},
        {-1, -1.0f, std::nullopt},
        {3.0, 3.0f, 3u},
        {1e308, std::nullopt, std::nullopt}, // once written back as null
        {-1e39, std::nullopt, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt},
        {std::nan(""), std::nullopt, std::nullopt},
        {"1", std::nullopt, std::nullopt},
        {true, std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SettingsEntry::Float(c.value), c.asFloat) << c.value;
        EXPECT_EQ(SettingsEntry::Unsigned(c.value), c.asUnsigned) << c.value;
    }
    // Only JSON booleans count: the number 0 is refused, not read as false.
    EXPECT_EQ(SettingsEntry::Bool(json(false)), false);
    EXPECT_EQ(SettingsEntry::Bool(json(0)), std::nullopt);
}

TEST(SettingsEntry, ADropIsOneCountedLine)
{
    // The count is shared by the whole process, so the test compares it with its earlier value
    // instead of with 1.
    const unsigned before = SettingsEntry::DroppedCount();
    testing::internal::CaptureStdout();
    SettingsEntry::Drop("input \"Jump\"", "\"Jump.pos\" is missing");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Settings : input \"Jump\" dropped: \"Jump.pos\" is missing\n");
    EXPECT_EQ(SettingsEntry::DroppedCount(), before + 1);
    // The lone byte ff is not valid UTF-8 and is shown as the replacement character, bytes ef bf
    // bd.
    EXPECT_EQ(SettingsEntry::Shown(std::string("a\xff")), "\"a\xef\xbf\xbd\"") << "never throws";
}
