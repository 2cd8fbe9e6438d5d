/*
 * Saves game objects as JSON text under an "Archetypes" folder, lists that folder, and builds or
 * overwrites objects from the saved data. The fixture's Crate() supplies a parent with two
 * children, whose names, order, layer and position are then looked for in the file and in the
 * copies. MessageOf turns a thrown exception into text, so refusals can be compared word for word.
 * Files reach the archetype list only through RefreshArchetypeList, so a test saves or writes them
 * first and refreshes afterwards.
 */
#include "Support/FactoryFixture.h"

#include "Components/MeshRenderer.h"
#include "Core/OEException.h"
#include "Core/Window.h"
#include "Support/TempDirectory.h"
#include "System/GameObjects/LevelValidator.h"

#include <filesystem>
#include <fstream>

using namespace OrvaneEngine;
using namespace OrvaneTest;
namespace fs = std::filesystem;

namespace
{
// Runs the test in a fresh working directory with an "Archetypes" folder.
class Archetypes : public FactoryFixture
{
protected:
    // Members are constructed before this body runs, so m_dir is already in place when the
    // relative path is created. Creating "sub" creates its parent "Archetypes" too.
    Archetypes() { fs::create_directories("Archetypes/sub"); }

    // Binary mode keeps line endings as they are on disk, which the exact text comparison needs. A
    // file that can't be opened reads as an empty string.
    static std::string Read(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // Lid is made before Base, and the tests rely on that order: Lid is child 0 and Base is child
    // 1. The position (5, 0, 0) differs from the one later asked for, so a copy that kept the
    // saved position would be noticed.
    GameObject* Crate()
    {
        GameObject* crate = Make("Crate");
        crate->SetLayerID(2);
        Make("Lid", crate)->AddComponent<MeshRenderer>();
        Make("Base", crate)->GetComponent<Transform>()->SetLocalPosition(Vec3(0, -1, 0));
        crate->GetComponent<Transform>()->SetLocalPosition(Vec3(5, 0, 0));
        factory.Update();
        return crate;
    }

    Window window{nullptr, 0, 64, 64};

private:
    OrvaneTest::TempDirectory m_dir{true};
};

// Gives the code, a space and the text for an OEException, as in "4 Archetype: Foo Not Found", and
// the text alone for other standard exceptions. A call that throws nothing gives an empty string,
// so it can't pass for an expected refusal.
std::string MessageOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const OEException& e)
    {
        return std::to_string(e.code()) + " " + e.what();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "";
}
}

TEST_F(Archetypes, SaveListInstantiateAndImport)
{
    GameObject* crate = Crate();
    factory.SaveArchetype(crate);
    EXPECT_TRUE(crate->GetIfArchetypeLinked());
    // Export runs after the save, so the file must match the object as it stands once it is
    // linked, down to the indentation.
    EXPECT_EQ(Read("Archetypes/Crate.dat"), crate->Export().dump(kJsonIndent));
    const json saved = json::parse(Read("Archetypes/Crate.dat"));
    EXPECT_EQ(saved["ChildCount"], 2);
    EXPECT_EQ(saved["Child_0"]["Name"], "Lid");
    EXPECT_TRUE(saved["Child_0"]["Components"].contains("MeshRenderer"));
    EXPECT_EQ(saved["Child_1"]["Name"], "Base");

    // The backslash in the name acts as a folder separator on disk, while the list keeps the name
    // with its backslash as the key.
    crate->SetName("sub\\Small");
    factory.SaveArchetype(crate); // a sub-folder works on every platform
    EXPECT_TRUE(fs::exists("Archetypes/sub/Small.dat"));

    factory.RefreshArchetypeList(&window);
    ASSERT_EQ(factory.GetArchetypeList().size(), 2u);
    EXPECT_EQ(factory.GetArchetypeList().count("Crate"), 1u);
    EXPECT_EQ(factory.GetArchetypeList().count("sub\\Small"), 1u);

    const unsigned before = factory.GetObjVector()->size();
    GameObject* copy = factory.CreateArchetypeAtPosition("Crate", Vec3(0, 7, 0));
    // Three more objects: the crate itself, Lid and Base.
    EXPECT_EQ(factory.GetObjVector()->size(), before + 3);
    EXPECT_EQ(copy->GetArchetypeLink(), "Crate");
    EXPECT_EQ(copy->GetLayerID(), 2u);
    EXPECT_EQ(copy->GetChild(0u)->GetName(), "Lid");
    EXPECT_EQ(copy->GetChild(1u)->GetName(), "Base");
    EXPECT_NE(copy->GetChild(0u)->GetComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(copy->GetComponent<Transform>()->GetWorldPosition().y, 7.0f);

    // Importing into an object replaces its components and children.
    GameObject* target = Make("target");
    Make("old child", target);
    // The parsed document was read before the crate was renamed, so the target becomes "Crate" and
    // not "sub\Small". The old child is looked up only after DestroyUpdate has run.
    factory.ImportGameObject(target->GetID(), saved);
    factory.DestroyUpdate();
    EXPECT_EQ(target->GetName(), "Crate");
    EXPECT_EQ(factory.GetGameObjectByName("old child"), nullptr);
    ASSERT_NE(target->GetChild(1u), nullptr);
    EXPECT_EQ(target->GetChild(1u)->GetName(), "Base");
}

TEST_F(Archetypes, MessagesAndRefusals)
{
    EXPECT_EQ(MessageOf([&] { factory.CreateArchetype("Foo"); }), "4 Archetype: Foo Not Found");
    EXPECT_EQ(MessageOf([&] { factory.CreateArchetypeAtPosition("Foo", Vec3()); }), "4 Archetype: Foo Not Found");

    // A name that would leave the folder is refused, and nothing is written.
    GameObject* object = Make("..\\escaped");
    // The message shows the path as joined from folder, name and ".dat", with backslashes, even
    // where the name itself is refused.
    EXPECT_EQ(MessageOf([&] { factory.SaveArchetype(object); }), "4 Fail to Open: Archetypes\\..\\escaped.dat");
    object->SetName("/tmp/absolute");
    EXPECT_EQ(MessageOf([&] { factory.SaveArchetype(object); }), "4 Fail to Open: Archetypes\\/tmp/absolute.dat");
    object->SetName("missing\\folder");
    EXPECT_EQ(MessageOf([&] { factory.SaveArchetype(object); }), "4 Fail to Open: Archetypes\\missing\\folder.dat");
    // One level up from "Archetypes" is the working directory, so this is where the first name
    // would have landed. A refused save also leaves the object unlinked.
    EXPECT_FALSE(fs::exists("escaped.dat"));
    EXPECT_FALSE(object->GetIfArchetypeLinked());
    // An object marked as not serializable is passed over quietly: no exception and no file,
    // although its name is a valid one.
    object->SetIfSerializable(false);
    object->SetName("quiet");
    factory.SaveArchetype(object);
    EXPECT_FALSE(fs::exists("Archetypes/quiet.dat"));
}

// One good file lies among seven bad ones. The refresh must keep the good one, go on past each
// failure and print seven lines in total.
TEST_F(Archetypes, BrokenFilesAreSkippedWithOneLineEach)
{
    factory.SaveArchetype(Crate());
    const std::pair<const char*, const char*> corpus[] = {
        {"Archetypes/readme.txt", "not an archetype"},
        {"Archetypes/garbage.dat", "{\"Enabled\": tr"},
        {"Archetypes/empty.dat", ""},
        {"Archetypes/huge.dat", R"({"Enabled": true, "Name": "h", "Tag": 0, "ChildCount": 4000000000})"},
        {"Archetypes/negative.dat", R"({"Enabled": true, "Name": "h", "Tag": -1, "ChildCount": 0})"},
        {"Archetypes/array.dat", "[1, 2, 3]"},
        {"Archetypes/sub/nameless.dat", R"({"Enabled": true, "Tag": 0, "ChildCount": 0})"},
    };
    for (const auto& [path, text] : corpus)
        std::ofstream(path) << text;

    // Capture covers just the refresh, and ends before the checks so that their own output isn't
    // swallowed or counted.
    testing::internal::CaptureStdout();
    factory.RefreshArchetypeList(&window);
    const std::string lines = testing::internal::GetCapturedStdout();

    EXPECT_EQ(factory.GetArchetypeList().size(), 1u);
    EXPECT_EQ(factory.GetArchetypeList().count("Crate"), 1u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 7) << lines;
    // The text file is reported under the ".dat" name, because the path is rebuilt from the
    // entry's name with that extension.
    EXPECT_NE(lines.find("Archetypes\\readme.dat Not Found"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Archetypes\\huge.dat: Archetype: \"ChildCount\" 4000000000 is more"), std::string::npos);
    EXPECT_NE(lines.find("Archetypes\\sub\\nameless.dat: Archetype: \"Name\" is missing"), std::string::npos);

    // A document from elsewhere is checked as well, before anything is created.
    const unsigned before = factory.GetObjVector()->size();
    // The document promises nine children and carries none, so it is refused with MalformedLevel
    // and the object count stays as it was.
    EXPECT_THROW(factory.CreateGameObject(json{{"Enabled", true}, {"Name", "x"}, {"Tag", 0}, {"ChildCount", 9}}),
                 MalformedLevel);
    EXPECT_EQ(factory.GetObjVector()->size(), before);
}
