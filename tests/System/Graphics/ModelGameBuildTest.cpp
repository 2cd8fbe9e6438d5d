// The game program's models: the engine's own file beside whatever path a level names.
#include "System/Graphics/ModelTestSupport.h"

#include "Support/ScopedBuildKind.h"
#include "Support/TempDirectory.h"

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// A ".notfbx" of the skinned model, written by the engine, in folder as stem.notfbx.
bool WriteNotFbx(const TempDirectory& dir, const std::string& folder)
{
    // The FBX goes into a separate folder, so that the target folder receives only the engine's
    // file and each test decides what Knight.fbx there holds.
    const auto fbx = dir.Path() / "source" / "Knight.fbx";
    std::filesystem::create_directories(fbx.parent_path());
    // gtest's ASSERT macros need a function returning void, so failures are returned and the
    // caller asserts on them.
    if (!WriteFbx(fbx, SkinnedScene()))
        return false;
    // A harness of its own, gone on return, so meshes loaded here cannot answer a lookup in the
    // test's harness.
    ResourceHarness harness;
    Model* model = harness.Load<Model>(fbx.string());
    if (model == nullptr)
        return false;
    std::filesystem::create_directories(dir.Path() / folder);
    model->ExportAsNotFBX((dir.Path() / folder).string() + "/");
    return std::filesystem::exists(dir.Path() / folder / "Knight.notfbx");
}
}

TEST(ModelGameBuild, AnFbxPathReadsTheNotFbxBesideItWithItsClipFile)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    ASSERT_TRUE(WriteNotFbx(dir, "game"));
    // Not a model at all: the game program must never import it.
    WriteBytes(dir.Path() / "game" / "Knight.fbx", "not an fbx file");
    // Windows line ends, with a faulty line in the middle: the clip after it must still be read.
    WriteBytes(dir.Path() / "game" / "Knight.txt", "10-40 Walk\r\nx-y Broken\r\n0-24 Idle\r\n");

    // Set only after WriteNotFbx, which has to import an FBX, something the game program does not
    // do.
    ScopedBuildKind game(BuildKind::GameProgram);
    ResourceHarness harness;
    testing::internal::CaptureStdout();
    Model* model = harness.Load<Model>((dir.Path() / "game" / "Knight.fbx").string());
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_NE(model, nullptr);
    // The name follows the path that was asked for, not the file the data came from.
    EXPECT_EQ(model->GetName(), "Knight.fbx");
    EXPECT_TRUE(model->HasAnimations());
    EXPECT_EQ(model->GetAnimation().name, "Run");
    EXPECT_EQ(model->GetMeshList(), (std::vector<std::string>{"Body", "FloorCol"}));
    ASSERT_NE(harness.manager.GetResource<Mesh>("Body"), nullptr);

    const auto& clips = model->GetAnimation().clips;
    ASSERT_EQ(clips.size(), 2u) << "the bad line is skipped";
    const AnimationData& walk = clips.at("Walk");
    EXPECT_EQ(walk.name, "Walk") << "no '\\r' left on the name";
    EXPECT_EQ(walk.start, 10u);
    EXPECT_EQ(walk.frameCount, 30u);
    EXPECT_DOUBLE_EQ(walk.ticksPerSecond, model->GetAnimation().ticksPerSecond);
    // Frames become seconds: 10-40 is 30 frames, which at 30 ticks per second would last one
    // second.
    EXPECT_DOUBLE_EQ(walk.duration, 30.0 / model->GetAnimation().ticksPerSecond);
    EXPECT_EQ(clips.at("Idle").frameCount, 24u);
    // The whole output is compared, so this must be the only message. Lines are counted from 1.
    EXPECT_EQ(output, "Model Loading Error... " + (dir.Path() / "game" / "Knight").string() +
                          ".txt line 2 is not \"start-end name\"; skipped\n");
}

// The load still yields a named model, but a clip file alone adds no clips, and the message names
// the file that was not found.
TEST(ModelGameBuild, WithoutItsNotFbxTheModelStaysEmpty)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    WriteBytes(dir.Path() / "Knight.txt", "10-40 Walk\n");
    ScopedBuildKind game(BuildKind::GameProgram);
    ResourceHarness harness;
    testing::internal::CaptureStdout();
    Model* model = harness.Load<Model>((dir.Path() / "Knight.fbx").string());
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetName(), "Knight.fbx");
    EXPECT_TRUE(model->GetMeshList().empty());
    EXPECT_TRUE(model->GetAnimation().clips.empty());
    EXPECT_NE(output.find("Knight.notfbx"), std::string::npos) << output;
}

// No build kind is set here, so the default one applies.
TEST(ModelGameBuild, TheLibraryStillImportsTheFbx)
{
    ASSERT_GL_CONTEXT();
    TempDirectory dir;
    ASSERT_TRUE(WriteNotFbx(dir, "lib"));
    // Under the same base name, a different model: which one loads shows which file was read.
    FbxScene other;
    other.meshes.push_back(GridMesh(1, 1, "Metal"));
    other.nodes.push_back({"Crate", -1, {}, 0});
    ASSERT_TRUE(WriteFbx(dir.Path() / "lib" / "Knight.fbx", other));
    ResourceHarness harness;
    Model* model = harness.Load<Model>((dir.Path() / "lib" / "Knight.fbx").string());
    ASSERT_NE(model, nullptr);
    // "Body" and "FloorCol" here would mean the .notfbx had been read instead.
    EXPECT_EQ(model->GetMeshList(), (std::vector<std::string>{"Crate"}));
}
