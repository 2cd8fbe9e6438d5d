/*
 * Checks how numbers are read from JSON when the C++ type can't hold them. The tests build small
 * objects in memory and read members by key, first with ReadFloat and ReadValue, then through the
 * conversions of the math types. A value out of range must raise the same json::type_error as a
 * value of the wrong type, while an absent key must stay json::out_of_range. Messages are compared
 * too, since they have to name the key, and for nested reads the outer key before the inner one.
 */
#include "Core/JsonRead.h"

#include "System/Math/Mat4x4.h"
#include "System/Math/Quaternion.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec3.h"
#include "System/Math/Vec4.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace OrvaneEngine;

TEST(JsonRead, FloatsInRangeReadAndTheRestIsRefusedLikeAWrongType)
{
    const float max = std::numeric_limits<float>::max();
    // The flag shows that a boolean counts as a number and reads as 1. 1e-45 lies below the normal
    // float range, yet it must round to the smallest denormal rather than to zero.
    const json good = {{"max", max}, {"lowest", -max}, {"whole", 7}, {"flag", true}, {"tiny", 1e-45}};
    EXPECT_EQ(ReadFloat(good, "max"), max);
    EXPECT_EQ(ReadFloat(good, "lowest"), -max);
    EXPECT_EQ(ReadFloat(good, "whole"), 7.0f);
    EXPECT_EQ(ReadFloat(good, "flag"), 1.0f);
    EXPECT_GT(ReadFloat(good, "tiny"), 0.0f);

    // The largest float is about 3.4e38, so 1e39 and -3.5e38 fit a double but not a float.
    const json bad = {{"big", 1e39}, {"negative", -3.5e38}, {"text", "1"}, {"list", {1}}};
    const std::pair<const char*, const char*> refused[] = {
        {"big", "[json.exception.type_error.302] \"big\": 1e+39 is out of the range of a float"},
        {"negative", "\"negative\": -3.5e+38 is out of the range of a float"},
        {"text", "[json.exception.type_error.302] \"text\": type must be number, but is string"},
        {"list", "\"list\": type must be number, but is array"},
    };
    for (const auto& [key, message] : refused)
    {
        try
        {
            ReadFloat(bad, key);
            ADD_FAILURE() << key << " read";
        }
        catch (const json::type_error& e)
        {
            // A substring match is enough here, because two of the expected texts leave out the
            // exception prefix.
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(ReadFloat(bad, "missing"), json::out_of_range);
}

TEST(JsonRead, NestedReadsNameTheirPathAndKeepTheErrorKind)
{
    // "Position" holds all three members but a y that is too large; "Scale" lacks y. The same
    // nested read thus fails once by range and once by absence.
    const json record = {{"Position", {{"x", 1}, {"y", 1e39}, {"z", 0}}}, {"Scale", {{"x", 1}}}};
    try
    {
        ReadValue<Vec3>(record, "Position");
        ADD_FAILURE() << "read";
    }
    catch (const json::type_error& e)
    {
        EXPECT_STREQ(e.what(),
                     "[json.exception.type_error.302] \"Position\": \"y\": 1e+39 is out of the range of a float");
    }
    try
    {
        ReadValue<Vec3>(record, "Scale");
        ADD_FAILURE() << "read";
    }
    catch (const json::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "[json.exception.out_of_range.403] \"Scale\": key 'y' not found");
    }
}

// Every math type the files hold reads its members through the checked read.
TEST(JsonRead, MathTypesRefuseNumbersBeyondAFloat)
{
    const std::pair<const char*, std::function<void(const json&)>> types[] = {
        {"x", [](const json& j) { j.get<Vec2>(); }},       {"y", [](const json& j) { j.get<Vec3>(); }},
        {"w", [](const json& j) { j.get<Vec4>(); }},       {"z", [](const json& j) { j.get<Quaternion>(); }},
        {"m32", [](const json& j) { j.get<Mat4x4>(); }},
    };
    for (const auto& [key, read] : types)
    {
        // One object serves all five types: the matrix supplies its own keys such as m32, and the
        // loop adds the four axis keys.
        json value = json(Mat4x4());
        for (const char* axis : {"x", "y", "z", "w"})
            value[axis] = 0.5;
        // This read must succeed first. It proves that the throw below comes from the one member
        // changed to 4e38 and not from a missing key.
        read(value);
        value[key] = 4e38;
        EXPECT_THROW(read(value), json::type_error) << key;
    }
}

TEST(JsonRead, IntegersTheTypeCannotHoldAreRefusedLikeAWrongType)
{
    const json record = {{"int", 2147483647},  {"over", 2147483648LL}, {"under", -2147483649LL},
                         {"huge", 1e20},       {"negative", -1},       {"truncated", 3.75},
                         {"unsignedMax", 4294967295u}};
    EXPECT_EQ(ReadValue<int>(record, "int"), 2147483647);
    EXPECT_EQ(ReadValue<int>(record, "truncated"), 3);
    EXPECT_EQ(ReadValue<unsigned>(record, "unsignedMax"), 4294967295u);
    EXPECT_EQ(ReadValue<int>(record, "negative"), -1);

    // 2147483648 is one too many for an int but fits an unsigned, so "over" is accepted here and
    // refused in the loop for int.
    const std::pair<const char*, bool> unsignedRead[] = {{"negative", false}, {"over", true}, {"huge", false}};
    for (const char* key : {"over", "under", "huge", "unsignedMax"})
        EXPECT_THROW(ReadValue<int>(record, key), json::type_error) << key;
    for (const auto& [key, fits] : unsignedRead)
    {
        if (fits)
            EXPECT_NO_THROW(ReadValue<unsigned>(record, key)) << key;
        else
            EXPECT_THROW(ReadValue<unsigned>(record, key), json::type_error) << key;
    }
    // No failure is recorded when nothing is thrown, since the loop above has already required
    // this read to throw. Only the message is checked here.
    try
    {
        ReadValue<int>(record, "over");
    }
    catch (const json::type_error& e)
    {
        EXPECT_STREQ(e.what(), "[json.exception.type_error.302] \"over\": 2147483648 is out of the range of the integer");
    }
}
