/*
 * Saves a level section as JSON, loads it back directly or through a loader thread, and compares
 * the result with the original text. BuildScene gives the tests one scene with known ids, and
 * damaged or outdated copies of its section show what the loaders refuse and what they fill in.
 * The threaded path has an order: DeserializeAsync fills a second set of pools while the old level
 * runs, the thread is joined, and SwapBuffer then makes the new level current. Work posted by the
 * loader waits for that swap, and a failed load discards it.
 */
#include "Support/FactoryFixture.h"

#include "Components/Camera.h"
#include "Components/LineRenderer.h"
#include "Components/MeshRenderer.h"
#include "Components/Rigidbody.h"
#include "System/Graphics/Graphics.h"
#include "System/GameObjects/LevelValidator.h"

#include <functional>
#include <sstream>
#include <thread>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Silences the loaders' report lines for the length of a test step.
struct QuietOutput
{
    // Declared before the saved buffer pointer, whose initialiser already redirects the stream
    // into it.
    std::stringstream text;
    // The stream is shared by the whole process, so anything another thread prints in the meantime
    // lands in the text as well. The destructor has to put the old buffer back before the text is
    // gone.
    std::streambuf* old = std::cout.rdbuf(text.rdbuf());
    ~QuietOutput() { std::cout.rdbuf(old); }
};

class LevelSectionFixture : public FactoryFixture
{
protected:
    // A parent with two children (one earlier in the pool), a destroyed object, tags, a
    // layer, and components beside the transforms.
    void BuildScene()
    {
        // The ids come out as early 0, root 1, child 2 and doomed 3. Root lists its children as 0
        // and 2, so one lies before it in the pool and one after. The child's renderer is made
        // first and gets index 0, root's gets 1.
        factory.AddTag("Enemy");
        GameObject* early = Make("early");
        GameObject* root = Make("root");
        root->GetComponent<Transform>()->AddChild(OERef<Transform>(early->GetComponent<Transform>()->GetComponentID()));
        GameObject* child = Make("child", root);
        child->SetTag("Enemy");
        child->SetLayerID(8);
        child->GetComponent<Transform>()->SetLocalPosition(Vec3(1.5f, -2, 3));
        child->AddComponent<MeshRenderer>();
        Make("doomed")->Destroy();
        root->AddComponent<MeshRenderer>();
        root->GetComponent<MeshRenderer>()->SetIfEnabled(false);
        // Removes the doomed object for real, which leaves 3 as the only free index. The update
        // after it rebuilds the transforms that the setup left dirty, before a test saves them.
        factory.DestroyUpdate();
        factory.Update();
    }

    json SavedSection()
    {
        json section;
        factory.Serialize(section);
        return section;
    }
};

using LevelSection = LevelSectionFixture;
using LevelSectionConcurrency = LevelSectionFixture;
}

TEST_F(LevelSection, RoundTripIsByteIdenticalAndHasTheDocumentShape)
{
    BuildScene();
    const json section = SavedSection();
    const std::string first = section.dump(kJsonIndent);

    // Types the scene never uses, such as Rigidbody, have a record too.
    EXPECT_EQ(section["Factory"].size(), 24u);
    ASSERT_EQ(section["GameObjects"].size(), 3u); // "doomed" is gone
    // In this scene the entry numbers run one ahead of the ids: Obj_1 is object 0 and Data_2 is
    // component 1. Parent, Child and AttachedID hold the ids themselves.
    EXPECT_EQ(section["GameObjects"]["Obj_1"]["Name"], "early");
    EXPECT_EQ(section["GameObjects"]["Obj_3"]["Name"], "child");
    EXPECT_EQ(section["NoOfElements"], 3);
    EXPECT_EQ(section["FreeIndices"], json({3}));
    const json& transforms = section["Factory"]["Transform"];
    EXPECT_EQ(transforms["NoOfElements"], 3);
    EXPECT_EQ(transforms["Data_1"]["Parent"], 1); // early's transform under root's
    EXPECT_EQ(transforms["Data_2"]["Child"], json({0, 2}));
    EXPECT_EQ(section["Factory"]["MeshRenderer"]["Data_1"]["AttachedID"], 2);
    EXPECT_EQ(section["Factory"]["MeshRenderer"]["Data_2"]["Enabled"], false);

    factory.Deserialize(section);
    EXPECT_EQ(Saved(), first);

    GameObject* root = factory.GetGameObjectByName("root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetChild(0u)->GetName(), "early");
    EXPECT_EQ(root->GetChild(1u)->GetTag(), "Enemy");
    EXPECT_EQ(root->GetChild(1u)->GetLayerID(), 8u);
    EXPECT_NE(root->GetComponent<MeshRenderer>(), nullptr);
    // A later creation takes the restored top free index.
    EXPECT_EQ(factory.CreateGameObject(GFactory::kAnyIndex)->GetID(), 3u);
}

TEST_F(LevelSection, ComponentsOfUnsavedObjectsKeepTheirOwnerIds)
{
    BuildScene();
    // The object takes the free index 3. It is left out of the object entries, but its transform
    // is still written and names 3 as its owner.
    Make("scratch")->SetIfSerializable(false);
    const json first = SavedSection();
    EXPECT_EQ(first["NoOfElements"], 4); // the unsaved object counts
    EXPECT_EQ(first["GameObjects"].size(), 3u);
    factory.Deserialize(first);
    const json second = SavedSection();
    // The owner id must survive although no object entry matches it. Owner ids outside the pool
    // are refused as malformed, so a save that had lost the 3 for an unset id could not be loaded
    // again.
    EXPECT_EQ(second["Factory"]["Transform"]["Data_4"]["AttachedID"], 3);
    // Saved again, it loads again and stays the same.
    factory.Deserialize(second);
    EXPECT_EQ(Saved(), second.dump(kJsonIndent));
}

TEST_F(LevelSection, PoolsWithoutARecordStillHaveTheirPages)
{
    BuildScene();
    json section = SavedSection();
    // Two ways to lack a record: one type is missing altogether, the other is there but empty.
    section["Factory"].erase("MeshRenderer");
    section["Factory"]["Rigidbody"] = json::object();
    factory.Deserialize(section);
    // 65 renderers: the 65th needs a page that an unrecorded pool must be able to grow.
    for (int i = 0; i < 65; ++i)
        Make("r")->AddComponent<MeshRenderer>();
    EXPECT_EQ(factory.GetComponentPool<MeshRenderer>().pageNo(), 2u);
    factory.GetGameObjectByName("root")->AddComponent<Rigidbody>();
}

TEST_F(LevelSection, AComponentThatFailsToReadLoadsAsAFreshOneWithOneLine)
{
    BuildScene();
    json section = SavedSection();
    // Data_2 is component 1, which belongs to root. The parent and child links are still in the
    // record, so they can be restored although the rest of it cannot.
    section["Factory"]["Transform"]["Data_2"].erase("WorldPosition"); // root's own settings
    testing::internal::CaptureStdout();
    factory.Deserialize(section, "Levels\\a.lvl");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Here got problem: Levels\\a.lvl: Factory.Transform.Data_2 of object 1: "
              "[json.exception.out_of_range.403] key 'WorldPosition' not found\n");
    GameObject* root = factory.GetGameObjectByName("root");
    ASSERT_NE(root, nullptr);
    Transform* transform = root->GetComponent<Transform>();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetLocalScale(), Vec3(1, 1, 1));
    EXPECT_EQ(transform->GetChildCount(), 2u) << "the hierarchy holds";
    EXPECT_EQ(factory.GetGameObjectByName("child")->GetParent(), root);
    // The component that failed still counts as one of the three, so its slot is not handed out to
    // another object.
    EXPECT_EQ(factory.GetComponentPool<Transform>().size(), 3u);
    // Tearing everything down calls only through components that have their factory.
    for (unsigned id = 0; id < 4; ++id)
        factory.DestroyGameObject(id);
    factory.DestroyUpdate();
    EXPECT_EQ(factory.GetGameObjectByName("root"), nullptr);
}

TEST_F(LevelSection, MalformedSectionsAreRefusedBeforeAnyPoolChanges)
{
    BuildScene();
    const json good = SavedSection();
    const std::string before = good.dump(kJsonIndent);
    // Each entry damages a fresh copy of the good section in one respect, so a refusal can be
    // traced to that change alone. Among the less obvious ones, owner 64 is the first index past
    // the single page, and free index 0 belongs to the living object "early".
    const std::pair<const char*, std::function<void(json&)>> corpus[] = {
        {"page size 0", [](json& s) { s["PageSize"] = 0; }},
        {"huge page count", [](json& s) { s["Factory"]["Transform"]["NoOfPages"] = 1u << 30; }},
        {"negative count", [](json& s) { s["NoOfElements"] = -3; }},
        {"object id out of range", [](json& s) { s["GameObjects"]["Obj_2"]["ID"] = 100000; }},
        {"component id twice", [](json& s) { s["Factory"]["Transform"]["Data_3"]["ID"] = 0; }},
        {"missing component entry", [](json& s) { s["Factory"]["MeshRenderer"].erase("Data_2"); }},
        {"owner out of range", [](json& s) { s["Factory"]["MeshRenderer"]["Data_1"]["AttachedID"] = 64; }},
        {"free index in use", [](json& s) { s["FreeIndices"] = {0, 3}; }},
        {"parent loop",
         [](json& s) {
             // Early already has root as its parent. With root placed under early, and early
             // listing it as a child, the links agree with each other, and what remains wrong is
             // the circle 0, 1, 0.
             s["Factory"]["Transform"]["Data_2"]["Parent"] = 0;
             s["Factory"]["Transform"]["Data_1"]["Child"] = {1};
         }},
        {"wrong type", [](json& s) { s["GameObjects"]["Obj_1"]["Enabled"] = "yes"; }},
        {"not an object", [](json& s) { s = json::array({1, 2}); }},
    };
    for (const auto& [name, breakIt] : corpus)
    {
        json section = good;
        breakIt(section);
        EXPECT_THROW(factory.Deserialize(section), MalformedLevel) << name;
        // Saving again after each refusal shows that the check comes before any change. The same
        // damage then goes through the other loader, which must be just as strict.
        EXPECT_EQ(Saved(), before) << name;
        EXPECT_THROW(factory.DeserializeAsync(section), MalformedLevel) << name;
        EXPECT_EQ(Saved(), before) << name;
    }
}

TEST_F(LevelSection, OldLevelFilesStillLoad)
{
    BuildScene();
    json section = SavedSection();
    section["GameObjects"]["Obj_1"].erase("Layer");
    section["GameObjects"]["Obj_1"].erase("DestroyOnLoad");
    section["GameObjects"]["Obj_1"].erase("IfArchetypeLink");
    section["GameObjects"]["Obj_1"]["ArchetypeLink"] = "Crate";
    section["Factory"]["MeshRenderer"]["Data_2"].erase("Enabled");
    // Text falls back to the usual size, while a page size of 0, which is a number, is refused in
    // the malformed cases.
    section["PageSize"] = "sixty-four"; // unconvertible: one page of 64
    factory.Deserialize(section);
    GameObject* early = factory.GetGameObjectByName("early");
    EXPECT_EQ(early->GetLayerID(), 1u);
    // A missing entry does not give the value of a new object here: a new one has this flag set,
    // an old level's object has it clear.
    EXPECT_FALSE(early->GetIfDestroyOnLoad());
    EXPECT_EQ(early->GetArchetypeLink(), "Crate");
    EXPECT_FALSE(early->GetIfArchetypeLinked());
    // The renderer was saved as disabled. Without the entry it comes back enabled.
    EXPECT_TRUE(factory.GetGameObjectByName("root")->GetComponent<MeshRenderer>()->GetIfEnabled());
}

TEST_F(LevelSectionConcurrency, LoaderThreadAndSwapGiveTheSameLevel)
{
    BuildScene();
    const json section = SavedSection();
    const std::string first = section.dump(kJsonIndent);
    json cleared = section;
    cleared["Factory"].erase("Rigidbody"); // one type without a record

    // The old level keeps running on the main thread meanwhile.
    GameObject* old = Make("old");
    std::string printed;
    std::thread loader([&] {
        QuietOutput quiet;
        factory.DeserializeAsync(cleared, "Levels\\b.lvl");
        // Posted from the loader thread but run on the main thread. The frames below must not run
        // it, since the object would then be made in the level that is about to go.
        factory.PostToMainThread([this] { Make("made on the main thread"); });
        // Copied out while the redirection is still in force. The main thread reads it only after
        // the join, so the two never touch it at once.
        printed = quiet.text.str();
    });
    for (int frame = 0; frame < 20; ++frame)
    {
        // Makes the transform dirty in every frame, so each update has real work in the old pools
        // while the loader fills the others.
        old->GetComponent<Transform>()->SetLocalPosition(Vec3(float(frame), 0, 0));
        factory.Update();
    }
    loader.join();
    EXPECT_EQ(printed, "Old Level file: Levels\\b.lvl: Factory.Rigidbody is missing\n");
    EXPECT_EQ(factory.GetGameObjectByName("made on the main thread"), nullptr);
    factory.SwapBuffer();
    factory.PostDeserialize();
    factory.UpdateSpecial();
    EXPECT_EQ(factory.GetGameObjectByName("old"), nullptr);
    ASSERT_NE(factory.GetGameObjectByName("made on the main thread"), nullptr);
    // Keeps the extra object out of the saved entries. It still uses up an index and a transform,
    // so the comparison below is limited to the object entries and the renderers.
    factory.GetGameObjectByName("made on the main thread")->SetIfSerializable(false);
    factory.GetGameObjectByName("root")->AddComponent<Rigidbody>(); // the unrecorded pool has its page
    factory.GetGameObjectByName("root")->RemoveComponent<Rigidbody>();

    json again;
    factory.Serialize(again);
    EXPECT_EQ(again["GameObjects"].dump(kJsonIndent), section["GameObjects"].dump(kJsonIndent));
    EXPECT_EQ(again["Factory"]["MeshRenderer"].dump(kJsonIndent), section["Factory"]["MeshRenderer"].dump(kJsonIndent));

    // Loaded again through the loader with the exact section: byte-identical.
    std::thread second([&] { factory.DeserializeAsync(section); });
    second.join();
    factory.SwapBuffer();
    // The second load replaces everything, including the object made on the main thread, so the
    // whole text can be compared this time.
    EXPECT_EQ(Saved(), first);
}

TEST_F(LevelSectionConcurrency, AFailedLoadIsReportedAndDropsItsMainThreadWork)
{
    BuildScene();
    const std::string before = Saved();
    json broken = json::parse(before);
    // Index 50 lies inside the page of 64 but holds no transform, so a range check alone would let
    // it through.
    broken["Factory"]["Transform"]["Data_1"]["Parent"] = 50;
    bool failed = false;
    std::thread loader([&] {
        // Posted before the load starts, so a failure must drop work that was already waiting and
        // not just refuse what comes later.
        factory.PostToMainThread([this] { Make("stale"); });
        try
        {
            factory.DeserializeAsync(broken);
        }
        catch (const MalformedLevel&)
        {
            // The exception has to be caught inside the thread, because one that leaves a thread's
            // function ends the program.
            failed = true;
        }
    });
    loader.join();
    EXPECT_TRUE(failed);
    EXPECT_EQ(Saved(), before);
    // The next good load swaps in without the failed load's work.
    std::thread good([&] { factory.DeserializeAsync(json::parse(before)); });
    good.join();
    factory.SwapBuffer();
    EXPECT_EQ(factory.GetGameObjectByName("stale"), nullptr);
    EXPECT_EQ(Saved(), before);
}

TEST_F(LevelSectionConcurrency, EveryLoadAttachesOnceAndCamerasOnTheMainThread)
{
    Graphics graphics;
    factory.SetGraphicsSystem(&graphics);
    GameObject* eye = Make("eye");
    eye->AddComponent<Camera>();
    eye->AddComponent<MeshRenderer>();
    eye->AddComponent<LineRenderer>(); // wired by the loaders alone
    const json section = SavedSection();
    // Collects the living cameras of a pool. The slots that hold none have to be skipped, as a
    // page has room for many more.
    auto loaded = [](Factory<Camera>& pool) {
        std::vector<Camera*> cameras;
        for (Camera& camera : pool)
            if (camera.GetIfAlive())
                cameras.push_back(&camera);
        return cameras;
    };

    factory.Deserialize(section);
    // Looked up again because loading replaces the level, and the pointer from before the load no
    // longer stands for the loaded object.
    eye = factory.GetGameObjectByName("eye");
    EXPECT_EQ(eye->GetComponent<Camera>()->GetFrameBufferSetupCount(), 1u);
    EXPECT_EQ(eye->GetComponent<MeshRenderer>()->GetGraphics(), &graphics);
    EXPECT_EQ(eye->GetComponent<LineRenderer>()->GetGraphicsInstance(), &graphics);

    std::thread loader([&] { factory.DeserializeAsync(section); });
    loader.join();
    // The loaded level is still in the second pool at this point, so the camera can be examined
    // before the swap does its part of the set-up.
    const std::vector<Camera*> waiting = loaded(factory.GetFactory<Camera>()->GetSecondPool());
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0]->GetFrameBufferSetupCount(), 0u) << "the loader thread has no rendering context";
    factory.SwapBuffer();
    eye = factory.GetGameObjectByName("eye");
    // The swap exchanges whole pools without copying components, so the camera keeps its address.
    // Its count going from 0 to 1 shows that the set-up ran once, during the swap.
    EXPECT_EQ(eye->GetComponent<Camera>(), waiting[0]);
    EXPECT_EQ(waiting[0]->GetFrameBufferSetupCount(), 1u);
    EXPECT_EQ(eye->GetComponent<MeshRenderer>()->GetGraphics(), &graphics);
    EXPECT_EQ(eye->GetComponent<LineRenderer>()->GetGraphicsInstance(), &graphics);
}
