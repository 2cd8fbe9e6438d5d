// Actions, the component that owns them, the setter library and the action-set files.
#include "Components/ActionControl.h"
#include "Components/AudioSource.h"
#include "Components/Transform.h"
#include "Core/Window.h"
#include "System/Action/ActionDelay.h"
#include "System/Action/ActionGroup.h"
#include "System/Action/ActionSequence.h"
#include "System/Action/ActionSystem.h"
#include "System/Event/FrameEvents.h"

#include "Support/FactoryFixture.h"
#include "Support/EngineHost.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Counts its updates and its deletion; finishes after `frames` updates.
struct Probe : ActionBase
{
    // The counters belong to the test and must outlive the probe, because its destructor writes to
    // one of them.
    Probe(int frames, int* updates, int* deleted) : ActionBase(DELAY), frames(frames), updates(updates), deleted(deleted) {}
    ~Probe() override { ++*deleted; }
    // The comparison is "at least", so a probe that is updated again after finishing keeps
    // reporting that it is finished.
    bool Update(float) override { return ++*updates >= frames; }
    int frames;
    int* updates;
    int* deleted;
};

// Writes one letter per update, F for still running and T for finished, and stops after the first
// T. The limit ends the loop for an action that does not finish, which then shows as a string
// without a T.
std::string Returns(ActionBase& action, float dt, int limit = 10)
{
    std::string returns;
    for (int i = 0; i < limit; ++i)
    {
        const bool finished = action.Update(dt);
        returns += finished ? 'T' : 'F';
        if (finished)
            break;
    }
    return returns;
}

// The update in which the time runs out still returns false; the next one returns true. For 0.5 at
// steps of 0.2 the sums are 0.2, 0.4 and 0.6, all F, and the fourth update gives T.
TEST(Actions, FinishAfterTheirTimeInTheUpdateThatFollows)
{
    const struct
    {
        const char* what;
        // A function rather than an action, so that each case builds a fresh one with no time
        // spent and the cases can differ in type.
        std::function<ActionBase*()> make;
        float dt;
        const char* returns;
    } cases[] = {
        {"a delay of 0.5 at 0.2", [] { return new ActionDelay(0.5f); }, 0.2f, "FFFT"},
        {"a delay of nothing", [] { return new ActionDelay(); }, 0.2f, "T"},
        {"a group of 0.25 and 0.75", // done with the longer one
         [] {
             auto* group = new ActionGroup;
             group->AddAction(new ActionDelay(0.25f));
             group->AddAction(new ActionDelay(0.75f));
             return group;
         },
         0.25f, "FFFT"},
        {"an empty group", [] { return new ActionGroup; }, 0.1f, "T"},
        {"a sequence of two 0.1", // one child finishes per frame at most
         [] {
             // The first delay takes two updates, one to use up its 0.1 and one to report it, and
             // the second only starts in the update after that: FF and then FT.
             auto* sequence = new ActionSequence;
             sequence->AddAction(new ActionDelay(0.1f));
             sequence->AddAction(new ActionDelay(0.1f));
             return sequence;
         },
         0.1f, "FFFT"},
        {"an empty sequence", [] { return new ActionSequence; }, 0.1f, "T"},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<ActionBase> action(c.make());
        EXPECT_EQ(Returns(*action, c.dt), c.returns) << c.what;
    }
    // Whatever the rounding of the times, a group is done in the frame its longest child is.
    ActionGroup group;
    group.AddAction(new ActionDelay(0.1f));
    group.AddAction(new ActionDelay(0.3f));
    // Compared with a lone delay instead of a fixed string, because three float steps of 0.1 need
    // not add up to exactly 0.3.
    ActionDelay longest(0.3f);
    EXPECT_EQ(Returns(group, 0.1f), Returns(longest, 0.1f));
    // These numbers are also what the set files store as ActionType, so changing one would change
    // the meaning of files already saved.
    EXPECT_EQ(ActionDelay().GetActionType(), 24);
    EXPECT_EQ(ActionSequence().GetActionType(), 25);
    EXPECT_EQ(ActionGroup().GetActionType(), 26);
}

TEST(Actions, AGroupUpdatesEveryChildEveryFrame)
{
    // Declared outside the inner block because the probes count their deletion here when the group
    // goes at its end.
    int updates[2] = {}, deleted = 0;
    {
        ActionGroup group;
        group.AddAction(new Probe(1, &updates[0], &deleted));
        group.AddAction(new Probe(3, &updates[1], &deleted));
        // The first child is finished after one update, but the group goes on until the second has
        // had its three.
        EXPECT_EQ(Returns(group, 0.1f), "FFT");
        EXPECT_EQ(updates[0], 3) << "finished, and still updated";
        EXPECT_EQ(updates[1], 3);
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 2);
}

// Destroying a child takes it out before deleting it; anything else is left alone.
TEST(Actions, DestroyingAChildRemovesItOnce)
{
    int updates = 0, deleted = 0;
    ActionGroup group;
    ActionSequence sequence;
    auto* child = new Probe(5, &updates, &deleted);
    auto* stranger = new Probe(5, &updates, &deleted);
    auto* queued = new Probe(5, &updates, &deleted);
    group.AddAction(child);
    sequence.AddAction(queued);
    // Neither container owns this probe, so both must leave it alone, and the test deletes it
    // itself at the end.
    group.DestroyAction(stranger);
    sequence.DestroyAction(stranger);
    group.DestroyAction(nullptr);
    EXPECT_EQ(deleted, 0);
    group.DestroyAction(child);
    sequence.DestroyAction(queued);
    // The two owned probes are gone and the stranger is not counted yet; its own delete brings the
    // count to 3.
    EXPECT_EQ(deleted, 2);
    EXPECT_TRUE(group.GetChildren().empty());
    EXPECT_TRUE(sequence.GetChildren().empty());
    EXPECT_EQ(Returns(group, 0.1f), "T") << "nothing left to update";
    EXPECT_EQ(updates, 0);
    delete stranger;
    EXPECT_EQ(deleted, 3);
}

// Gives each test a running action system, a factory tied to it and one object with an action
// component. The counters here are for probes that are still attached when a test's body ends.
class ActionComponents : public FactoryFixture
{
protected:
    ActionComponents()
    {
        // The factory and the event manager are set before the system is initialized, and the
        // setter library is filled before any action is added, since an action's setter index is
        // looked up in it.
        system.SetGameObjectFactory(&factory);
        system.SetSystemEventManager(&systemEvents);
        system.InitializeSystem();
        system.SetupFunctionLibrary();
        factory.SetActionSystem(&system);
        GameObject* object = Create();
        object->AddComponent<ActionControl>();
        control = object->GetComponent<ActionControl>();
        AttachStep(factory, *control);
    }
    // A destructor's body runs before the members are destroyed, so probes deleted by the clearing
    // can still write to the counters below, and the system is still there.
    ~ActionComponents() override { factory.ClearFactory(); }

    int updates = 0;
    int deleted = 0;
    ActionSystem system;
    ActionControl* control = nullptr;
};

TEST_F(ActionComponents, AFinishedActionIsDeletedAndTheRestStillRunInTheSameUpdate)
{
    // These hide the fixture's counters, which is fine only because all three probes are deleted
    // before the test ends.
    int updates[3] = {}, deleted = 0;
    control->AddAction(new Probe(1, &updates[0], &deleted));
    control->AddAction(new Probe(2, &updates[1], &deleted));
    control->AddAction(new Probe(1, &updates[2], &deleted));
    // The first and third probes finish at once and are deleted, 2 in all. The middle one lies
    // between them and must be neither skipped nor updated twice by the removals.
    control->Update(0.1f);
    EXPECT_EQ(updates[0], 1);
    EXPECT_EQ(updates[1], 1);
    EXPECT_EQ(updates[2], 1);
    EXPECT_EQ(deleted, 2);
    ASSERT_EQ(control->GetActions().size(), 1u);
    control->Update(0.1f);
    EXPECT_EQ(deleted, 3);
    EXPECT_TRUE(control->GetActions().empty());
}

TEST_F(ActionComponents, TheComponentDeletesItsActionsWhenDestroyed)
{
    int updates = 0, deleted = 0;
    // The deletion count runs 0 for the stranger, 1 for the removed action, 3 after the component
    // goes with its two remaining actions, and 4 after the lone component.
    control->AddAction(new Probe(9, &updates, &deleted));
    auto* removed = new Probe(9, &updates, &deleted);
    control->AddAction(removed);
    auto* stranger = new Probe(9, &updates, &deleted);
    control->RemoveAction(stranger);
    EXPECT_EQ(deleted, 0);
    control->RemoveAction(removed);
    EXPECT_EQ(deleted, 1);
    control->AddAction(new Probe(9, &updates, &deleted));
    // From here on control no longer points to a live component and must not be used.
    control->GetOwner()->RemoveComponent<ActionControl>();
    EXPECT_EQ(deleted, 3);
    // The walk over dead slots finds nothing to run.
    system.Update(0.1f);
    EXPECT_EQ(updates, 0);
    {
        // A component that no object or pool holds also deletes its actions, here at the end of
        // the block.
        ActionControl alone;
        alone.AddAction(new Probe(9, &updates, &deleted));
    }
    EXPECT_EQ(deleted, 4);
    delete stranger;
}

// The library holds seven entries, numbered 0 to 6. A setter that is not in it, such as
// SetWorldScale, or a null one gets 7, the library's size, as its index.
TEST_F(ActionComponents, SettersAreFoundByTheirIdentifier)
{
    EXPECT_EQ(system.GetFunctionLibrary().size(), 7u);
    const struct
    {
        void* setter;
        unsigned index;
    } cases[] = {
        {SetterIdentifier<static_cast<void (Transform::*)(const Vec3&)>(&Transform::SetWorldPosition)>(), 0},
        {SetterIdentifier<static_cast<void (Transform::*)(const Vec3&)>(&Transform::SetLocalScale)>(), 2},
        {SetterIdentifier<&Transform::SetLocalRotationY>(), 4},
        {SetterIdentifier<&AudioSource::SetVolume>(), 6},
        {SetterIdentifier<&Transform::SetWorldScale>(), 7},
        {nullptr, 7},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(system.GetSetterFunctionIndex(c.setter), c.index) << c.index;
        auto* delay = new ActionDelay(1.0f);
        // The setter has to be set before the action is added, because adding is the step that
        // works out the index.
        delay->SetSetter(c.setter);
        control->AddAction(delay);
        EXPECT_EQ(delay->GetSetterIndex(), c.index);
    }
    // The wrapper of entry 6 drives the audio source it is given.
    GameObject* speaker = Create();
    speaker->AddComponent<AudioSource>();
    AudioSource& source = *speaker->GetComponent<AudioSource>();
    // The cast is not checked at run time, so entry 6 must really be the handler for a float
    // setter of AudioSource. Reordering the library breaks this line as well as the table above.
    static_cast<MemSetterHandler<AudioSource, float>&>(*system.GetFunctionLibrary()[6]).Call(source, 0.25f);
    EXPECT_EQ(source.GetVolume(), 0.25f);
    // Without a system or a library there is no index to find.
    ActionControl alone;
    auto* delay = new ActionDelay(1.0f);
    delay->SetSetter(cases[2].setter);
    alone.AddAction(delay);
    // The same setter has index 4 in the table, so 0 shows that no lookup took place.
    EXPECT_EQ(delay->GetSetterIndex(), 0u);
    system.TerminateSystem();
    EXPECT_TRUE(system.GetFunctionLibrary().empty());
    // An emptied library gives 0, which is again its size.
    EXPECT_EQ(system.GetSetterFunctionIndex(cases[2].setter), 0u);
}

// Each update queues one physics sync, and nothing is counted until the event manager delivers the
// queue. Three updates therefore give three syncs, and the probe has been updated three times.
TEST_F(ActionComponents, EveryUpdateCountsTowardsTheFrameOnce)
{
    // The probe outlives the test's body: its counters are the fixture's.
    control->AddAction(new Probe(100, &updates, &deleted));
    struct Counter
    {
        int syncs = 0;
        void On(PhysicsSyncEvent*) { ++syncs; }
        EventListener listener;
    } counter;
    counter.listener.Register(&systemEvents, &counter, &Counter::On);
    for (int i = 0; i < 3; ++i)
        system.Update(0.1f);
    systemEvents.Update();
    EXPECT_EQ(counter.syncs, 3);
    EXPECT_EQ(updates, 3);
    // A system started before the pools were made finds them at its first update.
    ActionSystem late;
    late.SetSystemEventManager(&systemEvents);
    late.InitializeSystem();
    // Set after the initialization, the reverse of the fixture's order. The late system must still
    // reach the fixture's component, which takes the probe from 3 updates to 4.
    late.SetGameObjectFactory(&factory);
    late.Update(0.1f);
    EXPECT_EQ(updates, 4);
}

// Action-set files under "Actions\".
class ActionSets : public testing::Test
{
protected:
    // Set files are named relative to the working directory, so the folder has to exist there
    // before a test saves into it.
    ActionSets() { work.MakeFolder("Actions"); }

    // Gives the whole file as text; a file that cannot be opened reads as an empty string.
    std::string Read(const std::string& relative)
    {
        std::ifstream file(work.Path() / relative);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    TempDirectory work{true};
    ActionSystem system;
    Window window{nullptr, 0, 800, 600};
};

TEST_F(ActionSets, ASavedSetIsItsFileAndItsEntry)
{
    // The third value of a template is the owner type and the second the tween type. The file
    // shows them the other way round because the JSON library sorts keys by name.
    ActionSet set{"Jump", {{ActionBase::SEQUENCE, typeid(Transform), typeid(AudioSource), 6},
                           {ActionBase::DELAY, typeid(ActionBase), typeid(Transform), 1}}};
    system.SaveActionSet(&set);
    // Compared character by character, so the indent of four spaces, the numbering from 1 and the
    // missing newline at the end are all part of the format.
    EXPECT_EQ(Read("Actions/Jump.aset"), R"({
    "Name": "Jump",
    "TemplateCount": 2,
    "Template_1": {
        "ActionType": 25,
        "IndexFunction": 6,
        "OwnerType": "AudioSource",
        "TweenType": "Transform"
    },
    "Template_2": {
        "ActionType": 24,
        "IndexFunction": 1,
        "OwnerType": "Transform",
        "TweenType": "ActionBase"
    }
})");
    // Saving also enters the set in the map, without a refresh.
    ASSERT_EQ(system.GetActionSetList().count("Jump"), 1u);
    EXPECT_EQ(system.GetActionSetList().at("Jump").templates.size(), 2u);

    // Read back by a refresh, with the types by their class names.
    system.RefreshActionSetList(&window);
    // Still one entry: the refresh does not add the set a second time next to the one entered by
    // saving.
    ASSERT_EQ(system.GetActionSetList().size(), 1u);
    const ActionSet& read = system.GetActionSetList().at("Jump");
    EXPECT_EQ(read.name, "Jump");
    ASSERT_EQ(read.templates.size(), 2u);
    EXPECT_EQ(read.templates[0].actionType, 25);
    EXPECT_TRUE(read.templates[0].tweenType == typeid(Transform));
    EXPECT_TRUE(read.templates[0].ownerType == typeid(AudioSource));
    EXPECT_EQ(read.templates[0].indexFunction, 6);
    EXPECT_TRUE(read.templates[1].tweenType == typeid(ActionBase));

    // A file that cannot be written leaves the old one and the map as they were.
    ActionSet lost{"sub\\Lost", {}};
    // Caught by hand because both the code and the message are checked; the failure in the block
    // covers the case that nothing is thrown.
    try
    {
        system.SaveActionSet(&lost);
        ADD_FAILURE() << "saved into a missing folder";
    }
    catch (const OEException& e)
    {
        EXPECT_EQ(e.code(), OEException::NOT_FOUND);
        EXPECT_STREQ(e.what(), "Fail to Open: Actions\\sub\\Lost.aset");
    }
    // The set must not appear in the map when its file could not be written.
    EXPECT_EQ(system.GetActionSetList().count("sub\\Lost"), 0u);
}

TEST_F(ActionSets, ARefreshReadsTheSetFilesAndReportsTheBrokenOnes)
{
    ActionSet set{"Walk", {{ActionBase::GROUP, typeid(ActionBase), typeid(ActionBase), 3}}};
    system.SaveActionSet(&set);
    // These three come close to the pattern without ending in ".aset", and they must be passed
    // over without a message.
    work.WriteFile("Actions/notes.txt", "not a set");
    work.WriteFile("Actions/old.aset.bak", "{}");
    work.WriteFile("Actions/set", "{}");
    work.WriteFile("Actions/broken.aset", "{ not json");
    // Promises two templates but has only Template_1, so the whole set is refused rather than
    // loaded in part.
    work.WriteFile("Actions/short.aset", R"({"Name": "short", "TemplateCount": 2, "Template_1": {"ActionType": 24,
        "TweenType": "Quaternion", "OwnerType": "Camera", "IndexFunction": 0}})");
    // Lies in a subfolder and calls itself "Run", yet its key below is "sub\Run": the key comes
    // from the path, not from the stored name.
    work.WriteFile("Actions/sub/Run.aset", R"({"Name": "Run", "TemplateCount": 0})");
    // Broken files are reported on standard output, so it is captured around the refresh alone.
    testing::internal::CaptureStdout();
    system.RefreshActionSetList(&window);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Actions\\broken.aset"), std::string::npos) << out;
    EXPECT_NE(out.find("Actions\\short.aset: [json.exception.out_of_range.403] key 'Template_2' not found"),
              std::string::npos)
        << out;
    // One line for each of the two broken files, and so none for the files that were passed over.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    std::vector<std::string> names;
    for (const auto& [name, read] : system.GetActionSetList())
        names.push_back(name);
    // Capital letters come before small ones in byte order, which puts "Walk" ahead of "sub\Run".
    EXPECT_EQ(names, (std::vector<std::string>{"Walk", "sub\\Run"}));
    EXPECT_EQ(system.GetActionSetList().at("Walk").templates[0].actionType, ActionBase::GROUP);
    EXPECT_TRUE(system.GetActionSetList().at("sub\\Run").templates.empty());
}
}
