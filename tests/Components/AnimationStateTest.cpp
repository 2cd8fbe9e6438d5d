/*
 * Exercises AnimationState by itself, with no component or object around it. A table runs one
 * Advance from a prepared state and compares time, frame, clip name and transition flag. The other
 * tests cover repeated restarts, the conversion of clip time to pose time, bone weights, Reset and
 * the conversion of numbers to frames. Walking supplies the start states, and With alters a copy
 * of one.
 */
#include "Components/AnimationState.h"

#include "Components/AnimationTestSupport.h"

#include <cmath>
#include <limits>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A clip of 2 seconds over frames 0-40, playing.
AnimationState Walking(float time)
{
    AnimationState s;
    s.CurrentAnimation = "Walk";
    // Forty frames over 2 seconds make 20 frames a second, so time 0.5 is frame 10.
    s.Duration = 2;
    s.EndFrame = 40;
    s.Time = time;
    s.Play = true;
    return s;
}

struct AdvanceCase
{
    const char* name;
    AnimationState start;
    float dt;
    float time;
    int frame;
    const char* clip;
    bool transition;
};

template <typename Change>
AnimationState With(AnimationState s, Change change)
{
    change(s);
    return s;
}
}

TEST(AnimationState, AdvanceTable)
{
    TempDirectory dir;
    const auto model = LoadClipModel(dir.Path());
    ASSERT_NE(model, nullptr);
    const AnimationData& idle = model->GetAnimation().clips.at("Idle");
    const float idleDuration = static_cast<float>(idle.duration);
    ASSERT_GT(idleDuration, 0.0f);

    auto next = [](const char* clip, float speed = 1) {
        // The inner lambda outlives this call, so it must capture clip and speed by copy.
        return [=](AnimationState& s) {
            s.Transition = true;
            s.NextAnimation = clip;
            s.Speed = speed;
        };
    };
    // Going forward, a step past the end has four outcomes. From 1.9 with 0.2 the time of 2.1 is
    // held at 2.0 on frame 39, one below EndFrame, or set to 0 when looping. From 1.5 with 1.0 a
    // known next clip starts at time 0 on its own first frame, 10, and clears Transition. An
    // unknown one gives its name, resets the time and leaves the flag set, while the frame still
    // comes from the overrun: 2.5 / 2 * 40 = 50.
    const AdvanceCase cases[] = {
        {"inside the clip", Walking(0.5f), 0.5f, 1.0f, 20, "Walk", false},
        {"holds on its end", Walking(1.9f), 0.2f, 2.0f, 39, "Walk", false},
        {"loops to frame 0, not the start frame",
         With(Walking(1.9f), [](AnimationState& s) { s.Loop = true; s.StartFrame = 5; }), 0.2f, 0, 0, "Walk", false},
        {"switches to an existing next clip", With(Walking(1.5f), next("Idle")), 1.0f, 0, 10, "Idle", false},
        {"takes a missing next clip's name only", With(Walking(1.5f), next("Nope")), 1.0f, 0, 50, "Nope", true},
        {"negative speed stops at 0", With(Walking(0.1f), [](AnimationState& s) { s.Speed = -1; }), 0.2f, 0, 0,
         "Walk", false},
        {"negative speed with loop wraps to the end",
         With(Walking(0.1f), [](AnimationState& s) { s.Speed = -1; s.Loop = true; }), 0.2f, 2.0f, 39, "Walk", false},
        {"negative speed switches without resetting time", With(Walking(0.1f), next("Idle", -1)), 0.2f, -0.1f, 10,
         "Idle", false},
        {"frame by frame follows the frame",
         With(Walking(0), [](AnimationState& s) { s.FrameByFrame = true; s.CurrentFrame = 10; }), 5.0f, 0.5f, 10,
         "Walk", false},
        {"no duration gives time and frame 0",
         With(Walking(3), [](AnimationState& s) { s.Duration = 0; s.CurrentFrame = 7; }), 0.5f, 0, 0, "Walk", false},
        {"a negative duration too", With(Walking(1), [](AnimationState& s) { s.Duration = -2; }), 0.5f, 0, 0, "Walk",
         false},
        {"a non-finite duration too", With(Walking(1), [](AnimationState& s) { s.Duration = kNaN; }), 0.5f, 0, 0,
         "Walk", false},
        {"no end frame too", With(Walking(1), [](AnimationState& s) { s.EndFrame = 0; }), 0.5f, 0, 0, "Walk", false},
        {"frame by frame without an end frame",
         With(Walking(0), [](AnimationState& s) { s.FrameByFrame = true; s.CurrentFrame = 10; s.EndFrame = 0; }), 1.0f,
         0, 0, "Walk", false},
        {"a clip without length still ends into the next",
         With(With(Walking(0), next("Idle")), [](AnimationState& s) { s.Duration = 0; }), 0.5f, 0, 10, "Idle", false},
        {"a huge step holds on the end", With(Walking(0), [](AnimationState& s) { s.Speed = 1e30f; }), 1.0f, 2.0f, 39,
         "Walk", false},
        {"an infinite step loops", With(Walking(0), [](AnimationState& s) { s.Speed = kInf; s.Loop = true; }), 1.0f, 0,
         0, "Walk", false},
    };
    for (const AdvanceCase& c : cases)
    {
        AnimationState s = c.start;
        // Going backward, 0.1 - 0.2 = -0.1 is held at 0 or, when looping, set to the end; a switch
        // keeps the -0.1. Frame by frame the step is ignored and the time follows the frame: 10 /
        // 40 * 2 = 0.5.
        s.Advance(c.dt, model.get());
        EXPECT_FLOAT_EQ(s.Time, c.time) << c.name;
        EXPECT_EQ(s.CurrentFrame, c.frame) << c.name;
        EXPECT_EQ(s.CurrentAnimation, c.clip) << c.name;
        EXPECT_EQ(s.Transition, c.transition) << c.name;
        EXPECT_TRUE(s.Play) << c.name << ": advancing never stops a state";
        if (std::string(c.clip) == "Idle")
        {
            EXPECT_EQ(s.StartFrame, 10) << c.name;
            EXPECT_EQ(s.EndFrame, 30) << c.name;
            EXPECT_FLOAT_EQ(s.Duration, idleDuration) << c.name;
        }
        else if (c.start.Duration == 2)
        {
            // Rows starting with a duration of 0, -2 or NaN do not get here. The row for the
            // missing clip does: it keeps Walk's 2 seconds under the new name.
            EXPECT_FLOAT_EQ(s.Duration, 2.0f) << c.name << ": the clip data stay";
        }
    }
}

TEST(AnimationState, AMissingNextClipRestartsAtItsOldDurationEveryTime)
{
    AnimationState s = Walking(0);
    s.Transition = true;
    s.NextAnimation = "Nope";
    int restarts = 0;
    for (int frame = 0; frame < 50; ++frame)
    {
        // Eight steps of 0.25 reach exactly 2.0 and set the time to 0. Transition stays set
        // because no clip is found, so this repeats: 50 steps hold 6 full rounds and 2 steps more.
        s.Advance(0.25f, nullptr);
        restarts += s.Time == 0;
    }
    EXPECT_EQ(restarts, 6) << "every 8 steps of a quarter second";
    EXPECT_EQ(s.CurrentAnimation, "Nope");
}

TEST(AnimationState, PoseTimeIsTheClipTimeAtThirtyFramesASecond)
{
    // 0.5 s * 30 = 15, although the clip itself runs at 20 frames a second. The time is taken
    // modulo the duration, so 2.0 gives 0.
    EXPECT_FLOAT_EQ(Walking(0.5f).PoseTime(), 15.0f);
    EXPECT_FLOAT_EQ(Walking(2.0f).PoseTime(), 0.0f) << "a clip held on its end shows time 0";
    AnimationState empty = Walking(1);
    empty.Duration = 0;
    EXPECT_EQ(empty.PoseTime(), 0.0f) << "no NaN for a clip without length";
    AnimationState lost = Walking(kNaN);
    EXPECT_EQ(lost.PoseTime(), 0.0f);
}

TEST(AnimationState, WeightsResetAndFrames)
{
    TempDirectory dir;
    const auto model = LoadClipModel(dir.Path());
    ASSERT_NE(model, nullptr);
    AnimationState s = Walking(1);
    s.BoneWeights["Elsewhere"] = 0.5f;
    s.BoneWeights["Knee"] = 0.25f;
    // Hip is missing from the map and gets the default of 1; the two entries put in by hand are
    // left alone.
    s.InitBoneWeights(*model);
    EXPECT_FLOAT_EQ(s.BoneWeights.at("Hip"), 1.0f);
    EXPECT_FLOAT_EQ(s.BoneWeights.at("Knee"), 0.25f) << "names present keep their weight";
    EXPECT_FLOAT_EQ(s.BoneWeights.at("Elsewhere"), 0.5f);

    s.SetBoneWeight("Unknown", 0.1f);
    EXPECT_EQ(s.BoneWeights.count("Unknown"), 0u) << "nothing is inserted";
    // An empty name addresses each entry of the map, also the one added by hand.
    s.SetBoneWeight("", 0.75f);
    for (const auto& [bone, weight] : s.BoneWeights)
        EXPECT_FLOAT_EQ(weight, 0.75f) << bone;

    s.FrameByFrame = true;
    s.Reset();
    EXPECT_TRUE(s.FrameByFrame) << "reset leaves it";
    EXPECT_FALSE(s.BoneWeights.empty()) << "reset leaves the weights";
    EXPECT_EQ(s.CurrentAnimation, "");
    EXPECT_FLOAT_EQ(s.Speed, 1.0f);
    EXPECT_FALSE(s.Play);

    // Fractions are cut toward zero, values beyond int stop at its limits and NaN becomes 0. A
    // plain cast would be undefined for the last four values.
    const struct
    {
        double value;
        int frame;
    } frames[] = {{12.9, 12}, {-12.9, -12}, {1e12, std::numeric_limits<int>::max()},
                  {-1e12, std::numeric_limits<int>::min()}, {std::nan(""), 0}, {-INFINITY, std::numeric_limits<int>::min()}};
    for (const auto& f : frames)
        EXPECT_EQ(AnimationState::ToFrame(f.value), f.frame) << f.value;
}
