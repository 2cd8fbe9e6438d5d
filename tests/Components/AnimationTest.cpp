/*
 * Drives the Animation component through binding a model, playing, blending, saving, loading and
 * the late arrival of an awaited model. The fixture makes an object with the component and reads a
 * model with clips but leaves the two unbound, so each test decides when SetAnimationModel or
 * Deserialize runs. Two states are followed: the current one, which is saved, and the blend one,
 * which is not. The last test leaves the fixture and loads a damaged entry through a whole
 * factory.
 */
#include "Components/Animation.h"

#include "Components/AnimationTestSupport.h"
#include "System/Event/ResourceEvents.h"

#include "Support/FactoryFixture.h"
#include "Support/ResourceHarness.h"

#include <cmath>
#include <limits>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// An animation on an object of a factory, its model read on this thread.
class AnimationFixture : public FactoryFixture
{
protected:
    void SetUp() override
    {
        model = LoadClipModel(dir.Path());
        ASSERT_NE(model, nullptr);
        owner = Make("Knight");
        owner->AddComponent<Animation>();
        animation = owner->GetComponent<Animation>();
        ASSERT_NE(animation, nullptr);
    }
    float Clip(const char* name) const { return static_cast<float>(model->GetAnimation().clips.at(name).duration); }

    TempDirectory dir;
    std::unique_ptr<Model> model;
    GameObject* owner = nullptr;
    Animation* animation = nullptr;
};

// A complete record: three keys of the pool, AttachedID, ID and Enabled, and the fourteen that
// Serialize writes. The values agree with each other, as time 1.25 of 2 seconds over 40 frames is
// frame 25, and the empty model name awaits nothing.
json FullRecord()
{
    return {{"AttachedID", 1},        {"ID", 1},
            {"Enabled", true},        {"ModelName", ""},
            {"StartTime", 0.5},       {"Time", 1.25},
            {"Duration", 2.0},        {"Speed", -0.5},
            {"StartFrame", 10},       {"CurrentFrame", 25},
            {"EndFrame", 40},         {"CurrentAnimation", "Walk"},
            {"NextAnimation", "Idle"}, {"Transition", true},
            {"Loop", true},           {"Play", true},
            {"FrameByFrame", true}};
}
}

TEST_F(AnimationFixture, BindingAModelSelectsItsFirstClipByName)
{
    animation->SetAnimationModel(model.get());
    // The clip file lists Walk first, so the choice goes by name and not by file order.
    EXPECT_EQ(animation->GetCurrentAnimation(), "Idle") << "Idle < Still < Walk";
    const AnimationState& s = animation->GetCurrentState();
    EXPECT_EQ(s.StartFrame, 10);
    EXPECT_EQ(s.CurrentFrame, 10);
    EXPECT_EQ(s.EndFrame, 30);
    EXPECT_FLOAT_EQ(s.Duration, Clip("Idle"));
    EXPECT_FALSE(s.Play) << "binding starts nothing";
    // The current state starts with full weight and the blend state with none, so a newly started
    // blend does not show until SetBlendWeight raises it.
    EXPECT_FLOAT_EQ(s.BoneWeights.at("Knee"), 1.0f);
    EXPECT_FLOAT_EQ(animation->GetBlendState().BoneWeights.at("Knee"), 0.0f);
    EXPECT_EQ(animation->GetAnimationModel(), model.get());
    EXPECT_EQ(animation->GetAnimationModelName(), model->GetName());

    // A model without clips resets both states.
    TempDirectory other;
    ASSERT_TRUE(WriteFbx(other.Path() / "Bare.fbx", SkinnedScene()));
    Model bare;
    bare.Load((other.Path() / "Bare.fbx").string());
    ASSERT_TRUE(bare.HasAnimations());
    animation->PlayAnimation("Idle", 0, 0, 0, true);
    animation->SetAnimationModel(&bare);
    EXPECT_EQ(animation->GetCurrentAnimation(), "");
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_FLOAT_EQ(animation->GetBlendState().BoneWeights.at("Hip"), 0.0f);

    // Null keeps the model; by name without a renderer nothing is found.
    animation->SetAnimationModel(static_cast<Model*>(nullptr));
    EXPECT_EQ(animation->GetAnimationModel(), &bare);
    animation->SetAnimationModel(std::string("Knight.fbx"));
    EXPECT_EQ(animation->GetAnimationModel(), &bare);
}

TEST_F(AnimationFixture, PlayingBlendingAndFrames)
{
    // Without a model only the selections store anything.
    animation->PlayAnimation("Walk", 0, 0, 0, true);
    animation->PlayAnimationAtFrame("Walk", 3, true);
    animation->BlendAnimation("Walk", 0, 0, 0, true);
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_FALSE(animation->GetBlendState().Play);
    animation->SetCurrentAnimation("Walk", 0.75f);
    EXPECT_EQ(animation->GetCurrentAnimation(), "Walk");
    EXPECT_EQ(animation->GetCurrentState().EndFrame, 0);
    EXPECT_FLOAT_EQ(animation->GetCurrentState().StartTime, 0.75f);

    animation->SetAnimationModel(model.get());
    animation->SetNextAnimation("Walk");
    // This must be a copy, as a reference would follow the state and compare it with itself.
    const AnimationState before = animation->GetCurrentState();
    animation->PlayAnimation("Nope", 1, 2, 3, true);
    EXPECT_EQ(animation->GetCurrentAnimation(), before.CurrentAnimation) << "an unknown clip changes nothing";
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_TRUE(animation->GetCurrentState().Transition);

    // A known clip clears the pending transition that the unknown one left in place. EndFrame and
    // Duration come from the clip, not from the arguments 1, 2 and 3.
    animation->PlayAnimation("Walk", 1, 2, 3, true);
    const AnimationState& s = animation->GetCurrentState();
    EXPECT_TRUE(s.Play);
    EXPECT_TRUE(s.Loop);
    EXPECT_FALSE(s.Transition);
    EXPECT_EQ(s.NextAnimation, "");
    EXPECT_EQ(s.EndFrame, 40);
    EXPECT_FLOAT_EQ(s.Duration, Clip("Walk"));

    // An unknown blend clip still starts, with the frames it had.
    animation->SetBlendAnimation("Idle", 0);
    // Unlike PlayAnimation, this stores an unknown name and starts. SetBlendAnimation loaded Idle
    // before, so its end frame 30 and its duration remain under the new name.
    animation->BlendAnimation("Nope", 0, 0, 0, false);
    const AnimationState& b = animation->GetBlendState();
    EXPECT_TRUE(b.Play);
    EXPECT_EQ(b.CurrentAnimation, "Nope");
    EXPECT_EQ(b.EndFrame, 30);
    EXPECT_FLOAT_EQ(b.Duration, Clip("Idle"));

    // Frame 10 of 40 is a quarter of the clip, and stays there frame by frame.
    animation->PlayAnimationAtFrame("Walk", 10, true);
    EXPECT_FLOAT_EQ(animation->GetAnimationTime(), Clip("Walk") / 4);
    // Frame by frame, the time is derived from the frame, so two steps of 0.5 leave it at 10 / 40
    // of the clip.
    animation->Update(0.5f);
    animation->Update(0.5f);
    EXPECT_FLOAT_EQ(animation->GetAnimationTime(), Clip("Walk") / 4);
    EXPECT_EQ(animation->GetCurrentFrame(), 10u);
    EXPECT_FALSE(animation->GetCurrentState().Loop);

    // A clip without length: time and frame 0 whatever frame is asked for.
    animation->PlayAnimationAtFrame("Still", 7, false);
    EXPECT_EQ(animation->GetAnimationTime(), 0.0f);
    EXPECT_EQ(animation->GetCurrentFrame(), 0u);
    // The number is above the int maximum of 2147483647; it stops there, where a wrap would give a
    // negative frame.
    animation->PlayAnimationAtFrame("Walk", 4000000000u, false);
    EXPECT_TRUE(std::isfinite(animation->GetAnimationTime()));
    EXPECT_EQ(animation->GetCurrentState().CurrentFrame, std::numeric_limits<int>::max());

    // An empty name addresses all bones. The current state gets the rest of the weight, 1 - 0.25 =
    // 0.75, so a bone's two weights add up to 1.
    animation->SetBlendWeight("", 0.25f);
    for (const auto& [bone, weight] : animation->GetCurrentState().BoneWeights)
        EXPECT_FLOAT_EQ(weight, 0.75f) << bone;
    for (const auto& [bone, weight] : animation->GetBlendState().BoneWeights)
        EXPECT_FLOAT_EQ(weight, 0.25f) << bone;
    animation->SetBlendWeight("Knee", 1.0f);
    EXPECT_FLOAT_EQ(animation->GetCurrentState().BoneWeights.at("Knee"), 0.0f);
    EXPECT_FLOAT_EQ(animation->GetCurrentState().BoneWeights.at("Hip"), 0.75f);

    animation->PlayAnimation("Walk");
    animation->Update(0.5f);
    // Stop rewinds the time and halts both states; Start sets the current one playing again and
    // leaves the blend state alone.
    animation->Stop();
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_EQ(animation->GetAnimationTime(), 0.0f);
    EXPECT_FALSE(animation->GetBlendState().Play);
    animation->Start();
    animation->Update(0.25f);
    EXPECT_FLOAT_EQ(animation->GetAnimationTime(), 0.25f) << "resumes from time 0";
    EXPECT_FALSE(animation->GetBlendState().Play) << "the blend state stays stopped";
    // Two steps frame by frame, one before Stop and one after Start; neither Stop nor Start resets
    // the count.
    EXPECT_EQ(animation->GetUpdateCount(), 4u);
}

TEST_F(AnimationFixture, SavesTheModelAndTheCurrentStateOnly)
{
    animation->SetAnimationModel(model.get());
    animation->PlayAnimation("Walk", 0, 0, 0, true);
    animation->BlendAnimation("Idle", 0, 0, 0, true);
    animation->SetSpeed(2);
    // Speed 2 turns the step of 0.25 into a time of 0.5.
    animation->Update(0.25f);
    const json saved = animation->Serialize();
    // The whole object is compared, so an extra key, for instance one of the blend state, would
    // fail as well as a missing one.
    const json want = {{"ModelName", model->GetName()},
                       {"StartTime", 0.0},
                       {"Time", 0.5},
                       {"Duration", Clip("Walk")},
                       {"Speed", 2.0},
                       {"StartFrame", 0},
                       {"CurrentFrame", static_cast<int>(0.5 / Clip("Walk") * 40)},
                       {"EndFrame", 40},
                       {"CurrentAnimation", "Walk"},
                       {"NextAnimation", ""},
                       {"Transition", false},
                       {"Loop", true},
                       {"Play", true},
                       {"FrameByFrame", false}};
    EXPECT_EQ(saved, want) << saved.dump();

    // Loaded back without a renderer the model is awaited; the blend state starts empty.
    GameObject* copy = Make("Copy");
    copy->AddComponent<Animation>();
    Animation* loaded = copy->GetComponent<Animation>();
    loaded->Deserialize(saved);
    EXPECT_EQ(loaded->GetAnimationModel(), nullptr);
    // The name waits here until a model arrives. Saving now must still write it, or the link to
    // the model would be lost with the next load.
    EXPECT_EQ(loaded->GetPendingNames().GetNames(), std::list<std::string>{model->GetName()});
    EXPECT_EQ(loaded->GetBlendState().CurrentAnimation, "");
    EXPECT_EQ(loaded->Serialize(), saved) << "an awaited model keeps its name in a save";
}

TEST_F(AnimationFixture, ALateModelReplacesTheClipAndKeepsTimeSpeedAndFlags)
{
    ResourceHarness harness(1);
    animation->SetGraphics(&harness.graphics);
    json record = FullRecord();
    // The model was read outside the harness, so the lookup by name finds nothing and the name is
    // awaited.
    record["ModelName"] = model->GetName();
    // Read twice, as the archetype path reads a record after Initialize: one handler.
    animation->Deserialize(record);
    animation->Deserialize(record);
    // Each read adds the name again, which lets one event tell the cases apart: one handler takes
    // one name and leaves 1, while two handlers would take both.
    ASSERT_EQ(animation->GetPendingNames().GetCount(), 2u);
    EXPECT_EQ(animation->GetCurrentAnimation(), "Walk");

    owner->GetEventManager()->QueueEvent<ResourceReadyEvent>(model.get());
    owner->GetEventManager()->Update();
    EXPECT_EQ(animation->GetPendingNames().GetCount(), 1u) << "one event, one handler, one name";
    EXPECT_EQ(animation->GetAnimationModel(), model.get());
    // Binding replaces what describes the clip, Walk and end frame 40 by Idle and 30. What the
    // record said about playback stays: time 1.25, speed -0.5 and the four flags.
    const AnimationState& s = animation->GetCurrentState();
    EXPECT_EQ(s.CurrentAnimation, "Idle") << "the model's first clip";
    EXPECT_EQ(s.EndFrame, 30);
    EXPECT_FLOAT_EQ(s.Time, 1.25f);
    EXPECT_FLOAT_EQ(s.Speed, -0.5f);
    EXPECT_TRUE(s.Loop && s.Play && s.Transition && s.FrameByFrame);
    EXPECT_FLOAT_EQ(animation->GetBlendState().BoneWeights.at("Hip"), 0.0f);

    // Another model, or a model not awaited, is ignored.
    Model other;
    owner->GetEventManager()->QueueEvent<ResourceReadyEvent>(&other);
    owner->GetEventManager()->Update();
    EXPECT_EQ(animation->GetAnimationModel(), model.get());
    EXPECT_EQ(animation->GetPendingNames().GetCount(), 1u);

    // Destroyed, the slot hears nothing more.
    animation->Destroy();
    owner->GetEventManager()->QueueEvent<ResourceReadyEvent>(model.get());
    owner->GetEventManager()->Update();
    EXPECT_EQ(animation->GetPendingNames().GetCount(), 1u);
}

TEST_F(AnimationFixture, RecordsThatDoNotReadAndOnesAPlaceholderWrote)
{
    // Every key of the state is required; the two last form a guarded group.
    for (const char* key : {"ModelName", "StartTime", "Time", "Duration", "StartFrame", "CurrentFrame", "EndFrame",
                            "CurrentAnimation", "NextAnimation", "Transition", "Loop", "Play"})
    {
        // Each key is first removed from a full record, then given an array, which converts to
        // neither string, number nor flag. Speed and FrameByFrame are not in the list, as they
        // fall back to defaults below.
        json missing = FullRecord();
        missing.erase(key);
        EXPECT_THROW(animation->Deserialize(missing), json::out_of_range) << key;
        json mistyped = FullRecord();
        mistyped[key] = json::array({1});
        EXPECT_THROW(animation->Deserialize(mistyped), json::type_error) << key;
    }
    // The library's own conversion to int would cast silently: 4294967296 would become 0 and
    // -2147483649 would become 2147483647.
    for (const json& huge : {json(4294967296LL), json(-2147483649LL), json(1e20)})
    {
        json record = FullRecord();
        record["StartFrame"] = huge;
        EXPECT_THROW(animation->Deserialize(record), json::type_error) << huge;
    }
    json far = FullRecord();
    far["Time"] = 1e300;
    EXPECT_THROW(animation->Deserialize(far), json::type_error) << "beyond a float";

    // One bad value drops both of the group: a flag of true is lost when the speed is bad, and a
    // speed of 2.0 when the flag is the number 1. A null speed stands for a removed key.
    const struct
    {
        const char* name;
        json speed;
        json frameByFrame;
    } groups[] = {{"speed missing", json(), true}, {"speed mistyped", "fast", true}, {"flag mistyped", 2.0, 1}};
    for (const auto& g : groups)
    {
        json record = FullRecord();
        if (g.speed.is_null())
            record.erase("Speed");
        else
            record["Speed"] = g.speed;
        record["FrameByFrame"] = g.frameByFrame;
        animation->Deserialize(record);
        EXPECT_FLOAT_EQ(animation->GetSpeed(), 1.0f) << g.name;
        EXPECT_FALSE(animation->GetCurrentState().FrameByFrame) << g.name;
        EXPECT_EQ(animation->GetCurrentAnimation(), "Walk") << g.name << ": the rest reads";
    }

    // Truncated or odd records: an error or a load, never a crash.
    const std::string text = FullRecord().dump();
    for (std::size_t cut = 0; cut < text.size(); cut += 7)
    {
        const json partial = json::parse(text.substr(0, cut), nullptr, false);
        if (partial.is_object())
            try
            {
                animation->Deserialize(partial);
            }
            catch (const json::exception&)
            {
            }
    }
    for (const json& odd : {json::array(), json(3), json("x"), json(nullptr)})
        EXPECT_THROW(animation->Deserialize(odd), json::exception) << odd;

    // Only the pool's keys: a fresh animation, saved in full.
    animation->SetAnimationModel(model.get());
    animation->PlayAnimation("Walk", 0, 0, 0, true);
    ResourceHarness harness(1);
    animation->SetGraphics(&harness.graphics);
    // A record with none of the state's keys is accepted and resets the component, while one that
    // lacks a single required key throws, as tested above. The model bound and played before gives
    // the reset something to undo.
    animation->Deserialize({{"AttachedID", 1}, {"ID", 1}, {"Enabled", true}});
    EXPECT_EQ(animation->GetAnimationModel(), nullptr);
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_TRUE(animation->GetPendingNames().IsEmpty());
    EXPECT_EQ(animation->GetGraphics(), &harness.graphics) << "the attach step's renderer stays";
    const json saved = animation->Serialize();
    EXPECT_EQ(saved.size(), 14u);
    EXPECT_EQ(saved.at("ModelName"), "");
    EXPECT_EQ(saved.at("Speed"), 1.0);
}

TEST(Animations, ALevelEntryThatCannotBeReadCostsOneLine)
{
    // Declared outside the block, as the saved level must outlive the factory it came from.
    json section;
    {
        World w;
        GameObject* o = w.Make("knight");
        o->AddComponent<Animation>();
        section = json::parse(w.Saved());
        w.factory.ClearFactory();
    }
    // A reference, so the erase changes the section that is loaded next. EndFrame is a required
    // key, so this entry cannot be read.
    json& entry = section["Factory"]["Animation"]["Data_1"];
    entry.erase("EndFrame");
    World w;
    testing::internal::CaptureStdout();
    w.factory.Deserialize(section, "Levels\\a.lvl");
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match at the start alone, so this is a prefix check.
    EXPECT_EQ(out.rfind("Here got problem: Levels\\a.lvl: Factory.Animation.Data_1 of object 0: ", 0), 0u) << out;
    EXPECT_NE(out.find("EndFrame"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    w.factory.ClearFactory();
}
