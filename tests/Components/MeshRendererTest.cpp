// The mesh renderer's binding by name, its settings and its persistence, against the real
// resource manager and factory. Meshes the manager never holds are announced by hand, which
// needs no GL; the manager finishes meshes into GL objects, so those tests need a context.
#include "Components/MeshRenderer.h"

#include "Components/Mesh.h"
#include "Components/Transform.h"
#include "Core/Level.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/Texture.h"

#include "Support/CollisionWorld.h"
#include "Support/GlContext.h"
#include "Support/GraphicsInternals.h"
#include "Support/MathSupport.h"
#include "Support/RendererWorld.h"
#include "Support/TempDirectory.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
Mat4x4 Sample()
{
    // Written row by row: scales 2, 3 and 4 on the diagonal and the translation 5, 6, 7 in the
    // fourth column. The translation's x is therefore element m[3], which a later test reads.
    return Mat4x4(2, 0, 0, 5, 0, 3, 0, 6, 0, 0, 4, 7, 0, 0, 0, 1);
}

// Every key the renderer saves, with a mesh and a material it waits for.
json Full()
{
    // The flags, the colour and the matrix differ from a fresh renderer's (false, white,
    // identity), so a group that fell back is visible. No test loads a mesh called "Body", so it
    // stays awaited until it is announced.
    return json{{"ModelName", "Body"},    {"MaterialName", "Red.mat"},
                {"CastShadows", true},    {"CastDecals", true},
                {"Outline", true},        {"OutlineColour", Vec3(0.25f, 0.5f, 0.75f)},
                {"Static", true},         {"localMatrix", Sample()}};
}

class MeshRendererTest : public RendererWorld
{
protected:
    MeshRenderer* Renderer(const std::string& name) { return Add<MeshRenderer>(Make(name)); }
    static void Unload(EventManager& events)
    {
        // The model is a stand-alone object that no mesh belongs to. It has to live until Update
        // has delivered the event, which holds just its address.
        Model model;
        events.QueueEvent<ResourceUnloadEvent<Model>>(&model);
        events.Update();
    }
    static void Place(GameObject* object, const Vec3& position, const Vec3& rotation, const Vec3& scale)
    {
        Transform& t = TransformOf(object);
        t.SetLocalPosition(position);
        t.SetLocalRotation(rotation);
        t.SetLocalScale(scale);
        // Recomputes the matrices at once, as no engine loop runs here to do it.
        t.ForceUpdate();
    }
    // Returns what the call printed. Google Test allows one capture at a time, so calls must not
    // be nested.
    static std::string Captured(const std::function<void()>& call)
    {
        testing::internal::CaptureStdout();
        call();
        return testing::internal::GetCapturedStdout();
    }
};
}

// A name that is not loaded is awaited; each announcement of it binds and takes one
// occurrence away. Announcements of other names, and of other kinds of resource, bind
// nothing.
TEST_F(MeshRendererTest, AwaitedNamesBindOneAnnouncementAtATime)
{
    // Has to be there before the renderer is added, because the look-up of "default.mat" happens
    // when the component is created.
    const Material* fallback = AddMaterial("default.mat");
    AddMaterial("Body.mat");
    MeshRenderer* renderer = Renderer("o");
    GameObject* owner = renderer->GetOwner();
    EXPECT_EQ(renderer->GetMaterial(), fallback) << "added renderers take \"default.mat\"";

    renderer->SetMesh("Body");
    // Asking again does not replace the earlier wait: the list grows to Body, Body, Skin, while
    // GetModelName reports the latest request.
    renderer->SetMesh("Body");
    renderer->SetMesh("Skin");
    EXPECT_EQ(renderer->GetMesh(), nullptr);
    EXPECT_EQ(renderer->GetModelName(), "Skin");
    EXPECT_EQ(Pending(*renderer), (Lines{"Body", "Body", "Skin"}));
    // Cleared so that the true further down can only come from the binding.
    owner->SetTransformEdit(false);

    auto other = MakeMesh("Other", {});
    Announce(owner, other.get());
    EXPECT_EQ(renderer->GetMesh(), nullptr) << "not awaited";
    EXPECT_FALSE(owner->GetTransformEdit());

    Texture skin;
    skin.SetName("Skin");
    // The name matches a wait but the type does not. The entry is used up all the same, so a mesh
    // called "Skin" announced later would find nobody waiting.
    Announce(owner, &skin);
    EXPECT_EQ(renderer->GetMesh(), nullptr) << "a texture binds nothing";
    EXPECT_EQ(Pending(*renderer), (Lines{"Body", "Body"})) << "but its name is no longer awaited";

    auto body = MakeMesh("Body", {});
    // The newest request was "Skin", yet a remaining entry for "Body" is enough to bind.
    Announce(owner, body.get());
    EXPECT_EQ(renderer->GetMesh(), body.get());
    EXPECT_TRUE(owner->GetTransformEdit()) << "the culling box has to follow the new mesh";
    EXPECT_EQ(renderer->GetMaterial(), fallback) << "an announced mesh brings no material";
    EXPECT_EQ(Pending(*renderer), Lines{"Body"}) << "awaited twice, announced once";
    Announce(owner, body.get());
    EXPECT_TRUE(renderer->GetPendingNames().IsEmpty());

    // Any model's unloading drops the mesh.
    Unload(systemEvents);
    EXPECT_EQ(renderer->GetMesh(), nullptr);
    EXPECT_EQ(renderer->GetMaterial(), fallback);
}

// An archetype's renderer is set up and then read: it still hears each announcement once.
// Destroyed, it hears nothing; its slot, given to another object, hears nothing of the old.
TEST_F(MeshRendererTest, HandlersAreListedOncePerManagerAndLeaveWithTheRenderer)
{
    MeshRenderer* renderer = Renderer("o");
    GameObject* owner = renderer->GetOwner();
    renderer->Deserialize(json{{"ModelName", "Body"}, {"MaterialName", ""}});
    // The second read adds a second wait for "Body" but no second handler. With two handlers, one
    // announcement would take both entries and leave an empty list. The empty material name adds
    // no wait of its own.
    renderer->Deserialize(json{{"ModelName", "Body"}, {"MaterialName", ""}});
    EXPECT_EQ(Pending(*renderer), (Lines{"Body", "Body"}));
    auto body = MakeMesh("Body", {});
    Announce(owner, body.get());
    EXPECT_EQ(Pending(*renderer), Lines{"Body"}) << "the announcement was heard more than once";
    EXPECT_EQ(renderer->GetMesh(), body.get());

    // Kept to prove below that the pool gives the same slot out again.
    const unsigned slot = renderer->GetID();
    owner->RemoveComponent<MeshRenderer>();
    systemEvents.Update();
    Announce(owner, body.get());
    // The pool keeps the slot's memory, so the old pointer still shows the values the renderer had
    // when it was removed. An unchanged list and mesh mean that no handler ran on it.
    EXPECT_EQ(Pending(*renderer), Lines{"Body"}) << "a destroyed renderer heard its old owner";
    Unload(systemEvents);
    EXPECT_EQ(renderer->GetMesh(), body.get()) << "a destroyed renderer heard the system";

    MeshRenderer* reused = Renderer("p");
    // The checks after this mean something only if the new renderer really sits in the old slot.
    ASSERT_EQ(reused->GetID(), slot);
    Announce(owner, body.get());
    EXPECT_EQ(reused->GetMesh(), nullptr) << "the slot heard its old owner";
    // The new renderer never asked for "Body", so even its own owner's announcement binds nothing.
    // The two waits of the slot's former user must not be inherited.
    Announce(reused->GetOwner(), body.get());
    Unload(systemEvents);
    EXPECT_EQ(reused->GetMesh(), nullptr);
}

// Each group of settings falls back on its own; "MaterialName" decides what else is awaited
// while the mesh is; "Static" is stored without moving the culling box.
TEST_F(MeshRendererTest, SettingsLoadInGroups)
{
    const Material* fallback = AddMaterial("default.mat");
    const Material* red = AddMaterial("Red.mat");
    json huge = Sample();
    // 1e39 is above the largest float, about 3.4e38. The other fifteen elements stay valid, yet
    // the whole matrix has to fall back to the identity.
    huge["m12"] = 1e39;
    struct Case
    {
        const char* what;
        const char* key;
        json value; // null: the key is left out
        Lines pending;
        const Material* material;
    };
    // "Body" leads every pending list because the mesh is never loaded. A missing or mistyped
    // material name adds "default.mat", even though that material is loaded and already bound. A
    // name that is not loaded is added as it stands, and an empty one adds nothing.
    const Case cases[] = {
        {"every key", nullptr, {}, {"Body"}, red},
        {"no material", "MaterialName", {}, {"Body", "default.mat"}, fallback},
        {"mistyped material", "MaterialName", 5, {"Body", "default.mat"}, fallback},
        {"material not loaded", "MaterialName", "Blue.mat", {"Body", "Blue.mat"}, fallback},
        {"empty material", "MaterialName", "", {"Body"}, fallback},
        {"mistyped shadows", "CastShadows", "yes", {"Body"}, red},
        {"no decals", "CastDecals", {}, {"Body"}, red},
        {"no outline", "Outline", {}, {"Body"}, red},
        {"short colour", "OutlineColour", json{{"x", 1}}, {"Body"}, red},
        {"short matrix", "localMatrix", json{{"m00", 1}}, {"Body"}, red},
        {"matrix beyond float", "localMatrix", huge, {"Body"}, red},
        {"numeric static", "Static", 1, {"Body"}, red},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        json record = Full();
        if (c.key && c.value.is_null())
            record.erase(c.key);
        else if (c.key)
            record[c.key] = c.value;
        const std::string key = c.key ? c.key : "";
        // The object is named after its case, which is how the checks after the loop find the
        // renderer that read every key.
        MeshRenderer* renderer = Renderer(c.what);
        renderer->Deserialize(record);

        EXPECT_EQ(renderer->GetMesh(), nullptr);
        EXPECT_EQ(Pending(*renderer), c.pending);
        EXPECT_EQ(renderer->GetMaterial(), c.material);
        // The flag is true in the record, so it must be true in every case but the one that broke
        // its own key.
        EXPECT_EQ(renderer->GetIfCastShadows(), key != "CastShadows");
        EXPECT_EQ(renderer->GetIfCastDecals(), key != "CastDecals");
        // The outline flag and its colour form one group: if either is unreadable, the flag is off
        // and the colour white.
        const bool outlineRead = key != "Outline" && key != "OutlineColour";
        EXPECT_EQ(renderer->GetIfOutline(), outlineRead);
        ExpectNear(renderer->GetOutlineColour(), outlineRead ? Vec3(0.25f, 0.5f, 0.75f) : Vec3(1, 1, 1));
        // Compared in JSON form, which covers the sixteen elements in one check.
        EXPECT_EQ(json(renderer->GetLocalMatrix()), json(key != "localMatrix" ? Sample() : Mat4x4()));
        EXPECT_EQ(renderer->GetIfStatic(), key != "Static");
    }
    EXPECT_EQ(Internals::ProxyCount(graphics, true), 0u) << "a loaded flag is only stored";

    // The flag already says so: nothing to tell the renderer system. A change tells it.
    MeshRenderer* renderer = factory.GetGameObjectByName("every key")->GetComponent<MeshRenderer>();
    // The record already set the flag, so this call changes nothing and creates no proxy.
    renderer->SetStatic(true);
    EXPECT_EQ(Internals::ProxyCount(graphics, true), 0u);
    renderer->SetStatic(false);
    // The change to false puts a proxy among the moving ones; the change back to true, below, puts
    // one among the static ones.
    EXPECT_NE(Internals::Proxy(graphics, renderer->GetID(), false), nullptr);
    EXPECT_EQ(Internals::ProxyCount(graphics, true), 0u);
    renderer->SetStatic(true);
    EXPECT_NE(Internals::Proxy(graphics, renderer->GetID(), true), nullptr);
}

// Without "ModelName" the read stops: nothing after it is applied and the renderer hears no
// more announcements. The pool loader names file, entry and key in one line and goes on.
TEST_F(MeshRendererTest, AMissingModelNameEndsTheReadAndTheLoaderSaysWhere)
{
    MeshRenderer* renderer = Renderer("o");
    // Starts a wait for "Body". If the failed read left the listener in place, the announcement
    // below would bind the mesh.
    renderer->SetMesh("Body");
    json record = Full();
    record.erase("ModelName");
    EXPECT_THROW(renderer->Deserialize(record), json::out_of_range);
    // The record says true, but the flag comes after the model's name and is never reached.
    EXPECT_FALSE(renderer->GetIfCastShadows());
    auto body = MakeMesh("Body", {});
    Announce(renderer->GetOwner(), body.get());
    EXPECT_EQ(renderer->GetMesh(), nullptr) << "the read cleared the listener first";

    // A name of the wrong type also throws, though as a type_error where the missing key gave
    // out_of_range; its message has to name the key.
    record["ModelName"] = 7;
    try
    {
        renderer->Deserialize(record);
        ADD_FAILURE() << "a number read as a name";
    }
    catch (const json::type_error& e)
    {
        EXPECT_NE(std::string(e.what()).find("ModelName"), std::string::npos) << e.what();
    }

    GameObject* kept = Make("kept");
    Add<MeshRenderer>(kept)->Deserialize(Full());
    json section = json::parse(Saved());
    // Entries are numbered from 1 in the order the renderers were added, so Data_1 is the one on
    // "o", object 0, and Data_2 the one on "kept". One lacks the key and the other has a list in
    // its place.
    section["Factory"]["MeshRenderer"]["Data_1"].erase("ModelName");
    section["Factory"]["MeshRenderer"]["Data_2"]["ModelName"] = json::array();
    const std::string printed = Captured([&] { factory.Deserialize(section, "Levels\\a.lvl"); });
    EXPECT_NE(printed.find("Here got problem: Levels\\a.lvl: Factory.MeshRenderer.Data_1 of object 0: "),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("ModelName"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Factory.MeshRenderer.Data_2"), std::string::npos) << printed;
    ASSERT_NE(factory.GetGameObjectByName("kept"), nullptr);
    // The failed entry costs the renderer its settings and not its existence: the object still has
    // the component.
    EXPECT_NE(factory.GetGameObjectByName("kept")->GetComponent<MeshRenderer>(), nullptr) << "the level loads on";
}

// A save while the renderer still waits keeps what it waits for and its local matrix; all
// eight keys are written, and what is saved loads back the same.
TEST_F(MeshRendererTest, ASaveDuringLoadingKeepsTheAwaitedNamesAndTheLocalMatrix)
{
    AddMaterial("default.mat");
    MeshRenderer* renderer = Renderer("o");
    json record = Full();
    record["MaterialName"] = "Blue.mat";
    renderer->Deserialize(record);
    const json saved = renderer->Serialize();
    // At this point the renderer holds "default.mat" and no mesh, yet it saves "Blue.mat" and
    // "Body". What is awaited goes before what is held, so a save in the middle of a load does not
    // lose the real names.
    EXPECT_EQ(saved, record) << "the eight keys, as they were read";

    auto body = MakeMesh("Body", {});
    Material blue("Blue.mat");
    Announce(renderer->GetOwner(), body.get());
    Announce(renderer->GetOwner(), &blue);
    // The announcement binds this very material, so it has to stay alive for the checks that
    // follow.
    EXPECT_EQ(renderer->GetMaterial(), &blue);
    EXPECT_EQ(renderer->Serialize(), record) << "bound, the same names";

    // Nothing awaited and no mesh: an empty name, and the matrix as it is.
    MeshRenderer* bare = Renderer("bare");
    bare->SetLocalMatrix(Sample());
    const json plain = bare->Serialize();
    // Without a mesh and without a wait there is no name to write, but the key itself is still
    // there.
    EXPECT_EQ(plain.at("ModelName"), "");
    EXPECT_EQ(plain.at("MaterialName"), "default.mat");
    EXPECT_EQ(plain.at("localMatrix"), json(Sample()));
    EXPECT_EQ(plain.at("OutlineColour"), json(Vec3(1, 1, 1)));

    MeshRenderer* again = Renderer("again");
    again->Deserialize(saved);
    // Loaded into a second renderer, which again waits for both names, and saved unchanged.
    EXPECT_EQ(again->Serialize(), saved);
}

// The loader thread only reads: the look-ups, waits and subscriptions wait for the swap on
// the main thread, after which the renderers hear their announcements and the system.
TEST_F(MeshRendererTest, AsynchronousReadsLeaveTheirRegistrationsToTheMainThread)
{
    AddMaterial("default.mat");
    const Material* red = AddMaterial("Red.mat");
    for (const char* name : {"a", "b"})
        Renderer(name)->Deserialize(Full());
    json section = json::parse(Saved());
    // Data_2 belongs to "b", the second renderer added. Without the key it must wait for
    // "default.mat" on top of its mesh, as in a synchronous read.
    section["Factory"]["MeshRenderer"]["Data_2"].erase("MaterialName");
    // Taken after both live renderers looked the material up, so one more look-up on the loader
    // thread would raise it.
    const int references = red->GetReferenceCount();

    std::thread loader([&] { factory.DeserializeAsync(section); });
    loader.join();
    EXPECT_EQ(red->GetReferenceCount(), references) << "no look-up on the loader thread";
    // Before this call the names still lead to the old objects. Afterwards they lead to the loaded
    // ones, whose look-ups and subscriptions have been made.
    factory.SwapBuffer();
    MeshRenderer* a = factory.GetGameObjectByName("a")->GetComponent<MeshRenderer>();
    MeshRenderer* b = factory.GetGameObjectByName("b")->GetComponent<MeshRenderer>();
    EXPECT_EQ(a->GetMaterial(), red);
    EXPECT_EQ(Pending(*a), Lines{"Body"});
    EXPECT_EQ(Pending(*b), (Lines{"Body", "default.mat"}));
    // The translation's x, read on the loader thread: plain values need no main thread.
    EXPECT_EQ(a->GetLocalMatrix().m[3], 5.0f);

    auto body = MakeMesh("Body", {});
    Announce(a->GetOwner(), body.get());
    EXPECT_EQ(a->GetMesh(), body.get());
    Unload(systemEvents);
    EXPECT_EQ(a->GetMesh(), nullptr) << "listening to the system after the swap";

    // An owner the object pool does not have.
    MeshRenderer stray;
    // Far outside the 64 objects asked for in the next line. The read has to throw and not index
    // past the pool.
    stray.SetAttached(100000u);
    GFactory objects(&factory, 64);
    EXPECT_THROW(stray.DeserializeAsync(Full(), &objects), std::out_of_range);
}

// Entries a placeholder wrote hold the three pool keys alone: they load as freshly added
// renderers, listening, and save in full.
TEST_F(MeshRendererTest, PlaceholderEntriesLoadAsFreshRenderers)
{
    const Material* fallback = AddMaterial("default.mat");
    GameObject* o = Make("o");
    Add<MeshRenderer>(o)->Deserialize(Full());
    json section = json::parse(Saved());
    json& entry = section["Factory"]["MeshRenderer"]["Data_1"];
    // The right side copies both IDs before the entry is overwritten, so the renderer can still be
    // matched to its object while its eight settings are gone.
    entry = json{{"AttachedID", entry["AttachedID"]}, {"ID", entry["ID"]}, {"Enabled", true}};
    // The same section is loaded twice, once by each path; the renderer is fetched by name in each
    // round because the load puts a new one in place.
    for (bool async : {false, true})
    {
        SCOPED_TRACE(async ? "asynchronous" : "synchronous");
        if (async)
        {
            std::thread loader([&] { factory.DeserializeAsync(section); });
            loader.join();
            factory.SwapBuffer();
        }
        else
            factory.Deserialize(section);
        MeshRenderer* renderer = factory.GetGameObjectByName("o")->GetComponent<MeshRenderer>();
        EXPECT_EQ(renderer->GetMaterial(), fallback);
        EXPECT_FALSE(renderer->GetIfCastShadows());
        EXPECT_FALSE(renderer->GetIfStatic());
        // Unlike a record that has a model name but no material, such an entry adds no wait for
        // "default.mat".
        EXPECT_TRUE(renderer->GetPendingNames().IsEmpty());
        const json saved = renderer->Serialize();
        // The three pool keys are written by the pool and are not among these eight.
        EXPECT_EQ(saved.size(), 8u);
        EXPECT_EQ(saved.at("MaterialName"), "default.mat");
        EXPECT_EQ(saved.at("localMatrix"), json(Mat4x4()));

        renderer->SetMesh("Body");
        auto body = MakeMesh("Body", {});
        Announce(renderer->GetOwner(), body.get());
        EXPECT_EQ(renderer->GetMesh(), body.get()) << "it listens";
    }
}

// Each call puts the mesh's triangles in front of what the list holds; no mesh, none.
TEST_F(MeshRendererTest, TransparentTrianglesGoInFront)
{
    MeshRenderer* renderer = Renderer("o");
    std::vector<Triangle> triangles;
    renderer->PopulateTransparentTriangleVector(triangles);
    EXPECT_TRUE(triangles.empty());
    // With these arguments Floor gives two triangles at height 0, and eight at height 5 for the
    // next mesh.
    auto low = MakeMesh("LowCol", Floor(1, 0));
    auto high = MakeMesh("HighCol", Floor(1, 5, 2));
    renderer->SetMesh(low.get());
    renderer->PopulateTransparentTriangleVector(triangles);
    // The list is handed on without being cleared, so it still holds the two low triangles when
    // the eight high ones are put in.
    renderer->SetMesh(high.get());
    renderer->PopulateTransparentTriangleVector(triangles);
    ASSERT_EQ(triangles.size(), 10u);
    // Indices 0 to 7 are the mesh added last and 8 to 9 the one added first, so the height tells
    // the order.
    for (std::size_t i = 0; i < triangles.size(); ++i)
        EXPECT_FLOAT_EQ(triangles[i].vertices[0].y, i < 8 ? 5.0f : 0.0f) << i;
}

// Records cut short, of the wrong kind or far too large give the document's error or the
// defaults, never a crash.
TEST_F(MeshRendererTest, BadRecordsNeverCrash)
{
    AddMaterial("default.mat");
    // 1 << 20 is 1048576 characters, used as both names in one of the records.
    const std::string longName(1 << 20, 'x');
    const json records[] = {
        json(),
        json::array({1, 2}),
        json("ModelName"),
        json{{"ModelName", nullptr}},
        json{{"ModelName", "Body"}, {"MaterialName", json::object()}, {"OutlineColour", "red"}},
        json{{"ModelName", "Body"}, {"Outline", true}, {"OutlineColour", {{"x", 1e300}, {"y", 0}, {"z", 0}}}},
        json{{"ModelName", longName}, {"MaterialName", longName}, {"localMatrix", json::array()}},
        json{{"ModelName", "Body"}, {"CastShadows", 18446744073709551615ull}, {"Static", -1}},
    };
    for (const json& record : records)
    {
        MeshRenderer* renderer = Renderer("r");
        // Both outcomes are allowed: a record without a usable name throws, the others load with
        // fallbacks. The checks afterwards are the same for both.
        try
        {
            renderer->Deserialize(record);
        }
        catch (const json::exception&)
        {
        }
        EXPECT_FALSE(renderer->GetIfCastShadows());
        // In one record the outline flag is valid and true but its colour overflows a float, so
        // the pair falls back together.
        EXPECT_FALSE(renderer->GetIfOutline());
        ExpectNear(renderer->GetOutlineColour(), Vec3(1, 1, 1));
        const json saved = renderer->Serialize();
        // A renderer whose read ended in an exception can still be saved in full.
        EXPECT_EQ(saved.size(), 8u);
    }
}

// Meshes the manager holds: the mesh's own material, else "default.mat", else none; a
// material named by a document is taken when loaded, and awaited only by the
// asynchronous read.
TEST_F(MeshRendererTest, LoadedMeshesBringTheirMaterial)
{
    ASSERT_GL_CONTEXT();
    for (const char* name : {"Crate", "Barrel"})
    {
        auto mesh = MakeMesh(name, {});
        resources.AddLoadedResource<Mesh>(name, std::move(*mesh));
    }
    // Meshes handed to the manager become available only once this has finished them into GL
    // objects, which is why the test needs a context.
    resources.SynchronizeData();
    const Mesh* crate = Find<Mesh>("Crate");
    ASSERT_NE(crate, nullptr);

    MeshRenderer* renderer = Renderer("o");
    // Stands for the pose of an earlier mesh. Setting a new mesh must empty the list, or old bones
    // would be applied to it.
    renderer->GetAnimationTransforms().assign(3, Mat4x4());
    renderer->SetMesh("Crate");
    EXPECT_EQ(renderer->GetMesh(), crate);
    EXPECT_EQ(renderer->GetMaterial(), nullptr) << "no material of either name";
    EXPECT_TRUE(renderer->GetAnimationTransforms().empty());
    const Material* fallback = AddMaterial("default.mat");
    // The materials are added in reverse order of preference, so each repeated SetMesh moves one
    // step up: none, then "default.mat", then "Crate.mat", named after the mesh.
    renderer->SetMesh("Crate");
    EXPECT_EQ(renderer->GetMaterial(), fallback);
    const Material* own = AddMaterial("Crate.mat");
    renderer->SetMesh("Crate");
    EXPECT_EQ(renderer->GetMaterial(), own);
    EXPECT_TRUE(renderer->GetPendingNames().IsEmpty());

    json record = Full();
    record["ModelName"] = "Crate";
    record["MaterialName"] = "Blue.mat";
    // The mesh is found at once, so unlike the table above nothing is awaited, and the name that
    // is not loaded leaves the mesh's own material in place.
    renderer->Deserialize(record);
    EXPECT_EQ(renderer->GetMesh(), crate);
    EXPECT_EQ(renderer->GetMaterial(), own) << "a material that is not loaded is ignored";
    EXPECT_TRUE(renderer->GetPendingNames().IsEmpty());
    const Material* red = AddMaterial("Red.mat");
    record["MaterialName"] = "Red.mat";
    renderer->Deserialize(record);
    EXPECT_EQ(renderer->GetMaterial(), red);
    record["MaterialName"] = "";
    // "Red.mat" was bound just before. Reading the mesh brings its own material back first, and
    // the empty name then leaves that alone.
    renderer->Deserialize(record);
    EXPECT_EQ(renderer->GetMaterial(), own) << "an empty name keeps the mesh's material";

    json section = json::parse(Saved());
    section["Factory"]["MeshRenderer"]["Data_1"]["MaterialName"] = "Blue.mat";
    std::thread loader([&] { factory.DeserializeAsync(section); });
    loader.join();
    factory.SwapBuffer();
    MeshRenderer* loaded = factory.GetGameObjectByName("o")->GetComponent<MeshRenderer>();
    EXPECT_EQ(loaded->GetMesh(), crate);
    EXPECT_EQ(Pending(*loaded), Lines{"Blue.mat"}) << "the asynchronous read awaits it";
    // As in the save test, the awaited name is written and not that of the material held for the
    // moment.
    EXPECT_EQ(loaded->Serialize().at("MaterialName"), "Blue.mat");
    factory.ClearFactory();
}

// The highlight: the owner's local values alone, 5 % larger, at the model scale, flat red,
// with the mesh's own matrix as the offset (its translation cleared, or undone when skinned).
TEST_F(MeshRendererTest, TheHighlightUploadsItsOwnPlacement)
{
    ASSERT_GL_CONTEXT();
    ShaderProgram program;
    // The shaders use every uniform the test reads back. A linker may drop an unused one, which
    // would then have no location and no value to query.
    program.CreateShader(R"(#version 400 compatibility
uniform mat4 model;
uniform mat4 parentoffset;
uniform mat4 gBones[10];
uniform int hasAnimation;
void main() { gl_Position = model * parentoffset * gBones[hasAnimation] * gl_Vertex; }
)",
                         R"(#version 400 compatibility
uniform int hasTexture;
uniform vec3 notex_diffuse;
void main() { gl_FragColor = vec4(notex_diffuse * float(1 - hasTexture), 1.0); }
)");
    const GLuint id = program();
    ASSERT_NE(id, 0u);
    // The uniforms are set on the program in use, so it stays enabled until the last draw has been
    // checked.
    program.EnableShader();

    static Model model;
    // A scale of 2 and a translation of 10, 20, 30, so the two parts of the offset can be told
    // apart below.
    const Mat4x4 own(2, 0, 0, 10, 0, 2, 0, 20, 0, 0, 2, 30, 0, 0, 0, 1);
    Mesh mesh(model, "Crate", {}, {}, {}, {}, {}, {}, own, AABB());
    Material material("Crate.mat");
    GameObject* parent = Make("parent");
    // Far away, turned and three times as large: if the parent took part in the highlight, the
    // uploaded matrix would be clearly wrong.
    Place(parent, Vec3(100, 0, 0), Vec3(0, 90, 0), Vec3(3, 3, 3));
    GameObject* o = Make("o", parent);
    Place(o, Vec3(1, 2, 3), Vec3(10, 20, 30), Vec3(1, 2, 4));
    MeshRenderer* renderer = Add<MeshRenderer>(o);
    renderer->SetMesh(&mesh);

    // A marker value that the pass itself replaces with 0. Finding 7 afterwards means that it
    // returned before touching any uniform.
    program.SetInt("hasTexture", 7);
    renderer->GeometryPassRenderOutline(program);
    EXPECT_EQ(UniformInt(id, "hasTexture"), 7) << "no material: nothing drawn";

    renderer->SetMaterial(&material);
    renderer->GeometryPassRenderOutline(program);
    glm::mat4 expected = glm::translate(glm::mat4(1), glm::vec3(1, 2, 3));
    // glm multiplies on the right, so the product is translation * Z * Y * X * scale, and a vertex
    // is scaled first, then turned about x, y and z. Another order would give a different matrix
    // for these three unequal angles.
    expected = glm::rotate(expected, glm::radians(30.0f), glm::vec3(0, 0, 1));
    expected = glm::rotate(expected, glm::radians(20.0f), glm::vec3(0, 1, 0));
    expected = glm::rotate(expected, glm::radians(10.0f), glm::vec3(1, 0, 0));
    // The y factor, for example, is 2 * 1.05 * 0.025 = 0.0525.
    expected = glm::scale(expected, glm::vec3(1, 2, 4) * 1.05f * 0.025f);
    const std::vector<float> uploaded = UniformFloats(id, "model", 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(uploaded[i], glm::value_ptr(expected)[i], 1e-5f) << "element " << i;
    EXPECT_EQ(UniformInt(id, "hasTexture"), 0);
    EXPECT_EQ(UniformFloats(id, "notex_diffuse", 3), (std::vector<float>{1, 0, 0}));
    EXPECT_EQ(UniformInt(id, "hasAnimation"), 0);
    // The mesh's scale of 2 is kept while its translation of 10, 20, 30 must not appear.
    const glm::mat4 scaled = glm::scale(glm::mat4(1), glm::vec3(2, 2, 2));
    EXPECT_EQ(UniformFloats(id, "parentoffset", 16),
              std::vector<float>(glm::value_ptr(scaled), glm::value_ptr(scaled) + 16));
    const glm::mat4 identity(1);
    // A mesh without animation still gets an identity bone, so a shader that multiplies by a bone
    // leaves its vertices where they are.
    EXPECT_EQ(UniformFloats(id, "gBones[1]", 16),
              std::vector<float>(glm::value_ptr(identity), glm::value_ptr(identity) + 16));

    // Skinned: the mesh's placement undone, every bone uploaded.
    const Mat4x4 bone(1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1);
    // Three equal bones. The last one, gBones[2], is read back further down to show that the
    // upload does not stop at the first.
    renderer->GetAnimationTransforms().assign(3, bone);
    renderer->GeometryPassRenderOutline(program);
    EXPECT_EQ(UniformInt(id, "hasAnimation"), 1);
    // Only the opposite translation is expected; the scale of 2 plays no part in the skinned
    // offset.
    const glm::mat4 undone = glm::translate(glm::mat4(1), glm::vec3(-10, -20, -30));
    EXPECT_EQ(UniformFloats(id, "parentoffset", 16),
              std::vector<float>(glm::value_ptr(undone), glm::value_ptr(undone) + 16));
    // The bone has its translation in the fourth column of a row-ordered matrix, whereas glm
    // stores columns. Equality here shows that the upload turns one layout into the other.
    const glm::mat4 moved = glm::translate(glm::mat4(1), glm::vec3(4, 5, 6));
    EXPECT_EQ(UniformFloats(id, "gBones[2]", 16),
              std::vector<float>(glm::value_ptr(moved), glm::value_ptr(moved) + 16));
    program.DisableShader();
    program.DestroyShader();
}

// The level export names what archetype renderers hold: the mesh's model, the material and
// its texture; a renderer still waiting names nothing for what it waits for.
TEST_F(MeshRendererTest, TheExportNamesWhatArchetypeRenderersHold)
{
    ASSERT_GL_CONTEXT();
    TempDirectory work(true);
    std::filesystem::create_directories(work.Path() / "Archetypes");
    std::filesystem::create_directories(work.Path() / "Levels");
    Level level;
    level.SetupLevel(nullptr, &resources, &factory, nullptr, &graphics, nullptr, nullptr, nullptr, nullptr, nullptr);

    auto crate = MakeMesh("Crate", {});
    // The export has to list this file name and not the mesh's own name, "Crate".
    crate->SetModelName("crate.fbx");
    resources.AddLoadedResource<Mesh>("Crate", std::move(*crate));
    Texture texture;
    texture.SetName("crate.png");
    Material material("Crate.mat");
    // The texture is never given to the manager. Its name can get into the export only through the
    // material, which keeps a pointer to it, so it must live as long as the material is used.
    material.SetDiffuse(&texture);
    resources.AddLoadedResource<Material>("Crate.mat", std::move(material));
    resources.SynchronizeData();

    MeshRenderer* held = Renderer("Held");
    held->SetMesh("Crate");
    // Without a bound mesh the export would have nothing to name and the lists below would fail
    // for the wrong reason.
    ASSERT_NE(held->GetMesh(), nullptr);
    MeshRenderer* waiting = Renderer("Waiting");
    // Neither name is ever loaded, so both are still awaited when the archetype is saved and must
    // be missing from the export.
    waiting->Deserialize(json{{"ModelName", "Never"}, {"MaterialName", "Never.mat"}});
    for (MeshRenderer* renderer : {held, waiting})
    {
        // Saved before it is destroyed; once DestroyUpdate has run, the archetypes are all that is
        // left of the two renderers.
        factory.SaveArchetype(renderer->GetOwner());
        renderer->GetOwner()->Destroy();
    }
    factory.DestroyUpdate();
    // Clears the counts that the live renderers built up, so that the names found by the export
    // come from the archetypes.
    resources.ResetReferenceCount();

    level.SaveLevelExport("Levels\\export.lvl");
    std::ifstream file(work.Path() / "Levels" / "export.lvl");
    const json exported = json::parse(file).at("Resources");
    // A single text in braces makes a JSON list of one, so each comparison also rules out further
    // entries such as "Never.mat".
    EXPECT_EQ(exported.at("Models"), json{"crate.fbx"});
    EXPECT_EQ(exported.at("Materials"), json{"Crate.mat"});
    EXPECT_EQ(exported.at("Textures"), json{"crate.png"});
}
