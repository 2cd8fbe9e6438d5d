// Damaged level and archetype files, made from ones the engine saved, through the
// synchronous load, the background load with its swap, and the archetype import. Each is
// refused with the scene as it was, or loads into a scene whose save loads back unchanged.
#include "Components/Camera.h"
#include "Components/MeshRenderer.h"
#include "Components/Rigidbody.h"
#include "Components/Transform.h"
#include "Core/JsonFile.h"
#include "Core/Level.h"
#include "System/Event/EventListener.h"
#include "System/Event/LoadingEvents.h"
#include "System/GameObjects/GameObjectFactory.h"

#include "Support/EngineHost.h"
#include "Support/Lines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace OrvaneEngine;
using OrvaneTest::EngineHost;
using OrvaneTest::ReadText;

namespace
{
enum class Outcome
{
    Refused,
    Loaded
};

struct Mutation
{
    const char* name;
    // The damaged file's text, made from the saved document.
    std::function<std::string(json)> make;
    Outcome outcome;
    const char* fault; // a part of the one line it prints; null for a file that loads quietly
};

// The saved text with a marker string replaced by raw text, for damage a document cannot hold.
std::string Spliced(const json& document, const std::string& raw)
{
    std::string text = document.dump(4);
    const std::string marker = "\"@@\"";
    text.replace(text.find(marker), marker.size(), raw);
    return text;
}

std::string DeepArray(unsigned depth = 100000) { return std::string(depth, '[') + std::string(depth, ']'); }

// Printable ASCII only: no raw byte of a damaged file reaches a message.
void ExpectClean(const std::string& text)
{
    for (unsigned char c : text)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c) << " in: " << text;
}

class Host : public EngineHost
{
public:
    bool Begin()
    {
        if (!Start())
            return false;
        engine->StartGame();
        Ticks(1);
        listener.Register(&engine->GetSystemEventManager(), this, &Host::OnLoaded);
        return true;
    }

    GameObjectFactory& Factory() { return engine->GetGameObjectFactory(); }
    Level& level() { return engine->GetGSM().GetLevel(); }

    // A hierarchy with components, an object that is counted but not saved (its renderer
    // is saved all the same) and a free index, saved to "Levels\base.lvl" and loaded from
    // it: the unsaved object's slot comes back empty, and its renderer with it disabled.
    // Returns the save.
    std::string BuildScene()
    {
        GameObjectFactory& factory = Factory();
        GameObject* root = Make("root");
        GameObject* lens = Make("lens", root);
        Make("wheel", root)->AddComponent<Rigidbody>();
        root->AddComponent<MeshRenderer>();
        lens->AddComponent<Camera>();
        lens->GetComponent<Transform>()->SetLocalPosition(Vec3(0.25f, 2, -3));
        Make("scratch")->AddComponent<MeshRenderer>();
        factory.GetGameObjectByName("scratch")->SetIfSerializable(false);
        Make("doomed")->Destroy();
        Ticks(2);
        WriteFile("Levels/base.lvl", Saved());
        std::string printed;
        EXPECT_TRUE(Load("Levels\\base.lvl", false, printed)) << printed;
        return Saved();
    }

    std::string Saved()
    {
        level().SaveLevel("Levels\\now.lvl");
        return ReadText(Work() / "Levels" / "now.lvl");
    }

    // Loads path the one way or the other; false when the level refused it. What the load
    // printed is in printed.
    bool Load(const std::string& path, bool background, std::string& printed)
    {
        const unsigned before = loads;
        testing::internal::CaptureStdout();
        if (!background)
        {
            engine->GetGSM().LoadLevel(path);
            Ticks(2);
        }
        else
        {
            AsyncOperation& operation = engine->GetLevelAsyncOperation();
            operation.Reset();
            engine->GetGSM().LoadLevelAsync(path, nullptr);
            const bool read = PlayUntil([&] { return operation.IfDone(); });
            Ticks(2); // a failed loader is reported at the next end of frame
            if (read && engine->IfLoadLevelAsync())
            {
                operation.Proceed();
                PlayUntil([&] { return loads > before; });
            }
        }
        printed = testing::internal::GetCapturedStdout();
        return loads > before;
    }

    EventListener listener;
    unsigned loads = 0;

private:
    GameObject* Make(const std::string& name, GameObject* parent = nullptr)
    {
        GameObject* object = Factory().CreateGameObject(GFactory::kAnyIndex);
        object->SetName(name);
        if (parent)
            parent->GetComponent<Transform>()->AddChild(
                OERef<Transform>(object->GetComponent<Transform>()->GetComponentID()));
        return object;
    }
    void OnLoaded(LevelLoadedEvent*) { ++loads; }
};

// The damaged file is refused with one line and the scene as it was, or it loads with one
// line each for what it tolerated, into a scene whose own save loads back to the same bytes.
void Check(Host& host, const Mutation& m, const std::string& path, const std::string& before, bool loaded,
           const std::string& printed, const std::function<bool(const std::string&, std::string&)>& reload)
{
    SCOPED_TRACE(m.name);
    ExpectClean(printed);
    const std::vector<std::string> lines = OrvaneTest::SplitLines(printed);
    ASSERT_EQ(lines.size(), m.fault ? 1u : 0u) << printed;
    if (m.fault)
    {
        EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(m.fault), std::string::npos) << lines[0];
    }
    if (m.outcome == Outcome::Refused)
    {
        EXPECT_FALSE(loaded);
        EXPECT_EQ(host.Saved(), before);
        return;
    }
    EXPECT_TRUE(loaded);
    const std::string once = host.Saved();
    host.WriteFile("Levels/once.lvl", once);
    std::string again;
    EXPECT_TRUE(reload("Levels\\once.lvl", again)) << "the engine refused its own save: " << again;
    EXPECT_EQ(again, "");
    EXPECT_EQ(host.Saved(), once);
}

json& Entry(json& document, const char* type, const char* entry)
{
    return document["GameObjectFactory"]["Factory"][type][entry];
}
}

TEST(MalformedFileConcurrency, DamagedLevelsOnBothLoaders)
{
    Host host;
    if (!host.Begin())
        FAIL() << "no display";
    const json saved = json::parse(host.BuildScene());
    const unsigned freeSlot = saved["GameObjectFactory"]["FreeIndices"].at(0);

    const Mutation corpus[] = {
        {"deep nesting in a component's settings",
         [](json d) {
             Entry(d, "MeshRenderer", "Data_1")["Shape"] = "@@";
             return Spliced(d, DeepArray());
         },
         Outcome::Refused, "is nested deeper than 512 levels"},
        // Copied and saved on either thread, also the loader's.
        {"nesting just within the limit",
         [](json d) {
             Entry(d, "MeshRenderer", "Data_1")["Shape"] = "@@";
             return Spliced(d, DeepArray(kMaxJsonDepth - 5));
         },
         Outcome::Loaded, nullptr},
        {"a component on a free object slot",
         [&](json d) {
             Entry(d, "Rigidbody", "Data_1")["AttachedID"] = freeSlot;
             return d.dump(4);
         },
         Outcome::Refused, "Factory.Rigidbody.Data_1: \"AttachedID\" 4 is a free object slot"},
        {"a transform that cannot read its pose",
         [](json d) {
             Entry(d, "Transform", "Data_2")["LocalPosition"]["x"] = "one";
             return d.dump(4);
         },
         Outcome::Loaded,
         "Here got problem: Levels\\m.lvl: Factory.Transform.Data_2 of object 1: [json.exception.type_error.302] "
         "\"LocalPosition\": \"x\": type must be number, but is string"},
        {"a number too large for a float",
         [](json d) {
             Entry(d, "Transform", "Data_2")["WorldPosition"]["y"] = 1e39;
             return d.dump(4);
         },
         Outcome::Loaded, "\"WorldPosition\": \"y\": 1e+39 is out of the range of a float"},
        {"a name that is not UTF-8",
         [](json d) {
             d["GameObjectFactory"]["GameObjects"]["Obj_1"]["Name"] = "@@";
             return Spliced(d, "\"r\xC3\x28oot\"");
         },
         Outcome::Refused, "is not valid UTF-8 at byte"},
        {"a NUL byte",
         [](json d) {
             d["GameObjectFactory"]["GameObjects"]["Obj_1"]["Name"] = "@@";
             return Spliced(d, std::string("\"ro\0ot\"", 7));
         },
         Outcome::Refused, "holds a NUL byte at byte"},
        {"renderer settings that are not an object",
         [](json d) {
             d["Graphics"] = 3;
             return d.dump(4);
         },
         Outcome::Refused, "\"Graphics\" is not an object"},
    };
    for (bool background : {false, true})
        for (const Mutation& m : corpus)
        {
            SCOPED_TRACE(background ? "background load" : "synchronous load");
            std::string printed;
            ASSERT_TRUE(host.Load("Levels\\base.lvl", false, printed)) << printed;
            host.WriteFile("Levels/m.lvl", m.make(saved));
            const std::string before = host.Saved();
            const bool loaded = host.Load("Levels\\m.lvl", background, printed);
            Check(host, m, "Levels\\m.lvl", before, loaded, printed,
                  [&](const std::string& path, std::string& out) { return host.Load(path, background, out); });
        }
}

TEST(MalformedFileConcurrency, DamagedArchetypesOnImport)
{
    Host host;
    if (!host.Begin())
        FAIL() << "no display";
    host.BuildScene();
    GameObjectFactory& factory = host.Factory();
    factory.SaveArchetype(factory.GetGameObjectByName("root"));
    const json saved = json::parse(ReadText(host.Work() / "Archetypes" / "root.dat"));

    const Mutation corpus[] = {
        {"deep nesting in a component's settings",
         [](json d) {
             d["Components"]["MeshRenderer"]["Shape"] = "@@";
             return Spliced(d, DeepArray());
         },
         Outcome::Refused, "is nested deeper than 512 levels"},
        {"a child's transform that cannot read its pose",
         [](json d) {
             d["Child_0"]["Components"]["Transform"]["LocalPosition"]["x"] = "one";
             return d.dump(4);
         },
         Outcome::Loaded, "\"Child_0\": \"Transform\": \"LocalPosition\": \"x\": type must be number"},
        {"a number too large for a float",
         [](json d) {
             d["Components"]["Transform"]["LocalScale"]["z"] = -1e39;
             return d.dump(4);
         },
         Outcome::Loaded, "\"Transform\": \"LocalScale\": \"z\": -1e+39 is out of the range of a float"},
        {"a name that is not UTF-8",
         [](json d) {
             d["Name"] = "@@";
             return Spliced(d, "\"\xF0\x9F\x98\"");
         },
         Outcome::Refused, "is not valid UTF-8 at byte"},
        {"a NUL byte",
         [](json d) { return d.dump(4) + std::string("\0", 1); }, Outcome::Refused, "holds a NUL byte at byte"},
    };
    for (const Mutation& m : corpus)
    {
        SCOPED_TRACE(m.name);
        host.WriteFile("Archetypes/m.dat", m.make(saved));
        const std::string before = host.Saved();
        testing::internal::CaptureStdout();
        factory.RefreshArchetypeList(host.window.get());
        const bool listed = factory.GetArchetypeList().count("m") == 1;
        EXPECT_EQ(factory.GetArchetypeList().count("root"), 1u);
        bool created = false;
        if (listed)
        {
            // The import fails as the library's error, naming the entry; what was built stays.
            GameObject* target = factory.CreateGameObject(GFactory::kAnyIndex);
            EXPECT_THROW(factory.ImportGameObject(target, factory.GetArchetypeList().at("m")), json::type_error);
            try
            {
                factory.CreateArchetype("m");
                created = true;
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_STREQ(e.what(), "Something bad happened.");
            }
        }
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(created);
        EXPECT_EQ(listed, m.outcome == Outcome::Loaded);
        ExpectClean(printed);
        EXPECT_NE(printed.find(m.fault), std::string::npos) << printed;
        if (!listed)
        {
            EXPECT_EQ(OrvaneTest::SplitLines(printed).size(), 1u) << printed;
            EXPECT_NE(printed.find("Archetypes\\m.dat"), std::string::npos) << printed;
            EXPECT_EQ(host.Saved(), before);
            continue;
        }
        host.Ticks(2); // the frame passes bring what was built up to date
        const std::string once = host.Saved();
        host.WriteFile("Levels/once.lvl", once);
        std::string again;
        EXPECT_TRUE(host.Load("Levels\\once.lvl", false, again)) << again;
        EXPECT_EQ(again, "");
        EXPECT_EQ(host.Saved(), once);
    }
}
