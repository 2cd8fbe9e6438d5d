// How a run's frame limit is read from its environment text.
#include "Game/FrameLimit.h"

#include <gtest/gtest.h>

#include <string>

using OrvaneEngine::ReadFrameLimit;

// Unset text is silent, but malformed text is reported, so a mistyped limit does not pass
// unnoticed.
TEST(FrameLimit, AWholeNumberFromOneUpIsTheLimitAndAnythingElseIsIgnoredWithOneLine)
{
    struct Case
    {
        const char* text;
        unsigned limit;
        bool said; // one line printed
    };
    // 4294967295 is the largest 32-bit unsigned value; one more is refused instead of wrapping to
    // 0. Spaces and a plus sign are refused too, though strtoul would accept them.
    const Case cases[] = {
        {nullptr, 0, false},      {"", 0, false},         {"1", 1, false},
        {"600", 600, false},      {"4294967295", 4294967295u, false},
        {"0", 0, true},           {"-3", 0, true},        {"12x", 0, true},
        {" 5", 0, true},          {"5 ", 0, true},        {"abc", 0, true},
        {"4294967296", 0, true},  {"99999999999999999999999", 0, true}, {"+7", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "(unset)");
        testing::internal::CaptureStdout();
        EXPECT_EQ(ReadFrameLimit(c.text), c.limit);
        const std::string out = testing::internal::GetCapturedStdout();
        if (!c.said)
        {
            EXPECT_EQ(out, "");
            continue;
        }
        // Appending the text is valid here because the null case expects silence and has already
        // continued.
        EXPECT_EQ(out, std::string("Frame limit : ORVANE_FRAME_LIMIT \"") + c.text +
                           "\" is not a whole number of frames from 1 up; the game plays on\n");
    }
}
