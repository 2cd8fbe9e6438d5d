// The settings document of a script component: scripts and exposed variables saved and
// read back, objects by name or id, resources by name and the waits for those not loaded.
#include "Support/GlContext.h"
#include "Support/ResourceFixtures.h"
#include "Support/ResourceHarness.h"
#include "Support/ScriptFixture.h"

#include "System/Event/ResourceEvents.h"
#include "System/Graphics/Audio.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/Texture.h"
#include "System/Math/Vec3.h"
#include "System/Script/OGameObjectHandler.h"

#include <nlohmann/json.hpp>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Each test starts from one object named owner whose component has no scripts, and reads documents
// into that same component, often several times over. A read therefore has to replace the scripts
// and variables of the one before it, or the exact comparisons in the tests would fail.
class ScriptSettings : public ScriptFixture
{
protected:
    // Member initializers run before this body, so the component already exists when the resource
    // manager is set; what counts is that it is set before a test reads a document that names
    // resources.
    ScriptSettings() { scripts.SetResouceManager(&resources.manager); }

    // A document of the given scripts and one script's variables, {name: [tag, value]}.
    static json Document(const json& attached, const std::string& script, const json& variables)
    {
        // Count is fixed at 1 because variables are given for one script, however many are
        // attached. A round trip can then compare equal even with two scripts in the list.
        json document = {{"Scripts", attached}, {"ExposeVariables", {{"Count", 1}}}};
        // Json objects keep their keys sorted, so the names array comes out in alphabetical order
        // however a test lists its variables. With no variables, neither ExposeVarNames nor
        // ExposeVarType is created.
        for (const auto& [name, form] : variables.items())
        {
            // Indexing creates the missing levels, and pushing onto a null value makes it an
            // array. A variable a with the form [Integer, 1] adds a to the names, Integer to the
            // tags and 1 to the values of the script.
            document["ExposeVarNames"][script].push_back(name);
            document["ExposeVarType"][script][name] = form[0];
            document["ExposeVariables"][script][name] = form[1];
        }
        return document;
    }
    // Looking up with at makes a skipped or still waiting variable throw and fail the test,
    // instead of quietly adding an entry as indexing would.
    const ExposeVariable& Variable(const std::string& script, const std::string& name)
    {
        return component->GetExposedVariables().at(script).at(name);
    }
    // A null result means the variable is there but its handle is empty; an absent variable throws
    // in the lookup. Tests that expect null thus also prove that the variable was read.
    GameObject* HandleObject(const std::string& script, const std::string& name)
    {
        const OGameObjectHandler& handle = *Variable(script, name).Get<OGameObjectHandler>();
        return handle.IsValid() ? handle.GetObject() : nullptr;
    }

    ResourceHarness resources;
    // Its owner is the first object made, which the tests that use id 0 or the level record of
    // object 0 rely on.
    ScriptComponent* component = MakeScripted("owner", {});
};

// A hand-written document is read, saved and compared, then the saved form is read and saved once
// more. The first pass finds kinds that lose or change a value, the second a save that does not
// reproduce itself.
TEST_F(ScriptSettings, EveryKindSavesAndLoadsUnchanged)
{
    ASSERT_GL_CONTEXT(); // fonts, models and textures finish into GL objects
    GameObject* owner = component->GetOwner();
    // kid hangs below the owner and far does not, so one document covers both forms of an object:
    // a descendant by name, another object by id.
    GameObject* kid = Make("kid", owner);
    GameObject* far = Make("far");
    for (const char* file : {"m.mat", "ship.fbx", "boom.wav", "f.ttf", "t.png"})
        ASSERT_TRUE(WriteResourceFile(work.Path() / "Assets" / file)) << file;
    // The resources are loaded before the read, so their names bind at once. Were one still
    // missing, its variable would wait and be absent from the first save.
    resources.manager.LoadAsync<Material>("Assets\\m.mat");
    resources.manager.LoadAsync<Model>("Assets\\ship.fbx");
    resources.manager.LoadAsync<Audio>("Assets\\boom.wav");
    resources.manager.LoadAsync<Font>("Assets\\f.ttf");
    resources.manager.LoadAsync<Texture>("Assets\\t.png");
    ASSERT_TRUE(resources.SyncAll());
    // The fractions 2.5, 1.5 and 0.25 are exact in binary, so passing through a 32-bit float does
    // not change them and the comparison can be strict. nobody holds the id that an empty handle
    // is saved with.
    const json document = Document({"A.lua", "B.lua"}, "A.lua",
                                   {{"count", {"Integer", -3}},
                                    {"speed", {"Float", 2.5}},
                                    {"label", {"String", "hello"}},
                                    {"offset", {"Vector3", {{"x", 1.5}, {"y", -2}, {"z", 0.25}}}},
                                    {"on", {"Boolean", true}},
                                    {"child", {"GameObject", "kid"}},
                                    {"elsewhere", {"GameObject", far->GetID()}},
                                    {"nobody", {"GameObject", 4294967295u}},
                                    {"look", {"Material", "m.mat"}},
                                    {"ship", {"Model", "ship.fbx"}},
                                    {"boom", {"Audio", "boom.wav"}},
                                    {"font", {"Font", "f.ttf"}},
                                    {"skin", {"Texture", "t.png"}},
                                    {"none", {"Texture", ""}}});
    component->Deserialize(document);
    // Ids are resolved while reading, but a name waits for this step, so child has no handle
    // before it.
    component->PostDeserialize();
    EXPECT_EQ(HandleObject("A.lua", "child"), kid);
    EXPECT_EQ(HandleObject("A.lua", "elsewhere"), far);
    EXPECT_EQ(HandleObject("A.lua", "nobody"), nullptr);
    EXPECT_EQ((*Variable("A.lua", "look").Get<Material*>())->GetName(), "m.mat");
    EXPECT_EQ(*Variable("A.lua", "none").Get<Texture*>(), nullptr);
    EXPECT_EQ(*Variable("A.lua", "offset").Get<Vec3>(), Vec3(1.5f, -2, 0.25f));

    const json saved = component->Serialize();
    // Json compares numbers by value, whatever their type: the integer -2 given for y equals a
    // saved -2.0. The text comparison that follows is stricter, since those two print differently.
    EXPECT_EQ(saved, document);
    component->Deserialize(saved);
    component->PostDeserialize();
    EXPECT_EQ(component->Serialize().dump(kJsonIndent), saved.dump(kJsonIndent));
}

// Count is the number of scripts with an entry in the variable map, not of attached scripts or of
// variables. It goes 0, 1, 2 here: A.lua attached but unscanned, then scanned, then B.lua scanned
// as well.
TEST_F(ScriptSettings, CountIsOfScannedScriptsAndAlwaysWritten)
{
    component->GetScripts().push_back("A.lua");
    EXPECT_EQ(component->Serialize(), json::parse(R"({"Scripts": ["A.lua"], "ExposeVariables": {"Count": 0}})"));
    WriteScript("A.lua", "function Update() end\n");
    WriteScript("B.lua", "--[[Public]] n = 1\n");
    // A.lua declares nothing public, yet the scan gives it an entry: Count rises to 1 while no
    // names, tags or values are written for it.
    component->ReadExposeVariables("A.lua");
    EXPECT_EQ(component->Serialize(), json::parse(R"({"Scripts": ["A.lua"], "ExposeVariables": {"Count": 1}})"));
    // A script detached still has its variables: saved and counted, not read back.
    component->ReadExposeVariables("B.lua");
    const json saved = component->Serialize();
    EXPECT_EQ(saved["ExposeVariables"]["Count"], 2);
    EXPECT_EQ(saved["ExposeVariables"]["B.lua"]["n"], 1);
    // The map ends up empty for two reasons: B.lua is not in Scripts, and A.lua has no names in
    // the document, so no entry is made for it.
    component->Deserialize(saved);
    EXPECT_EQ(component->GetExposedVariables().size(), 0u);
    EXPECT_EQ(component->GetScripts(), std::list<std::string>{"A.lua"});
}

// No gap may throw, and what it costs depends on its level: a missing tag or value loses that
// variable alone, while a missing section loses them all. Count works as a gate: when it is null
// or absent nothing is read, even though names, tags and values are intact.
TEST_F(ScriptSettings, WhatIsMissingIsSkipped)
{
    const json full = Document({"A.lua"}, "A.lua", {{"a", {"Integer", 1}}, {"b", {"Integer", 2}}});
    const struct
    {
        const char* what;
        std::function<void(json&)> change;
        std::vector<std::string> read; // the variables read
    } cases[] = {
        {"nothing", [](json&) {}, {"a", "b"}},
        {"a null Count", [](json& d) { d["ExposeVariables"]["Count"] = nullptr; }, {}},
        {"no Count", [](json& d) { d["ExposeVariables"].erase("Count"); }, {}},
        {"no ExposeVariables", [](json& d) { d.erase("ExposeVariables"); }, {}},
        {"no ExposeVarNames", [](json& d) { d.erase("ExposeVarNames"); }, {}},
        {"no names of the script", [](json& d) { d["ExposeVarNames"].erase("A.lua"); }, {}},
        {"a tag missing", [](json& d) { d["ExposeVarType"]["A.lua"].erase("a"); }, {"b"}},
        {"no tags at all", [](json& d) { d.erase("ExposeVarType"); }, {}},
        {"a value missing", [](json& d) { d["ExposeVariables"]["A.lua"].erase("b"); }, {"a"}},
        {"a tag of no kind", [](json& d) { d["ExposeVarType"]["A.lua"]["a"] = "integer"; }, {"b"}},
        {"the script not attached", [](json& d) { d["Scripts"] = json::array({"B.lua"}); }, {}},
        {"no Scripts", [](json& d) { d.erase("Scripts"); }, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from an undamaged copy, but the component is the same one throughout:
        // the first case leaves a and b in it, and the second passes only if the read clears them.
        json document = full;
        c.change(document);
        EXPECT_NO_THROW(component->Deserialize(document));
        std::vector<std::string> read;
        // The walk covers every script in the map, so variables kept for a script that is not
        // attached would be found too.
        for (const auto& [script, variables] : component->GetExposedVariables())
            for (const auto& [name, variable] : variables)
                read.push_back(name);
        EXPECT_EQ(read, c.read);
    }
    // A placeholder's record: a fresh component.
    component->Deserialize(json::parse(R"({"AttachedID": 0, "ID": 0, "Enabled": true})"));
    // Both keys are written even though the record had neither.
    EXPECT_EQ(component->Serialize(), json::parse(R"({"Scripts": [], "ExposeVariables": {"Count": 0}})"));
}

// Five variables cover the ways an object is held: a handle to a descendant, a raw pointer, and
// handles to an unrelated object, a destroyed one and none. The descendant alone is saved by name;
// the others become ids, 4294967295 where there is no object.
TEST_F(ScriptSettings, ObjectsAreSavedByADescendantsNameOrById)
{
    GameObject* owner = component->GetOwner();
    GameObject* child = Make("child", owner);
    // Two levels down, to show that the name form is not limited to direct children.
    GameObject* grandchild = Make("deep", child);
    GameObject* stranger = Make("stranger");
    GameObject* gone = Make("gone");
    auto& variables = component->GetExposedVariables()["A.lua"];
    variables.emplace("deep", ExposeVariable(OGameObjectHandler(grandchild)));
    variables.emplace("raw", ExposeVariable(stranger)); // a GameObject* the editor may hold
    variables.emplace("stranger", ExposeVariable(OGameObjectHandler(stranger)));
    variables.emplace("gone", ExposeVariable(OGameObjectHandler(gone)));
    variables.emplace("null", ExposeVariable(static_cast<GameObject*>(nullptr)));
    // The handle was taken while the object was alive; destroying the object now lets the save
    // meet a handle whose object is gone.
    factory.DestroyGameObject(gone->GetID());
    factory.DestroyUpdate();
    // Saving does not need the script attached, but reading back does: without this, the load
    // would drop all five variables.
    component->GetScripts().push_back("A.lua");
    const json saved = component->Serialize();
    EXPECT_EQ(saved["ExposeVariables"]["A.lua"], json({{"deep", "deep"},
                                                       {"gone", 4294967295u},
                                                       {"null", 4294967295u},
                                                       {"raw", stranger->GetID()},
                                                       {"stranger", stranger->GetID()}}));
    // The raw pointer shares the tag of the handles, so it comes back as a handle rather than as a
    // pointer.
    EXPECT_EQ(saved["ExposeVarType"]["A.lua"]["raw"], "GameObject");

    // After loading: the first descendant of the name, whatever alive object has the id.
    GameObject* nearer = Make("deep", owner);
    component->Deserialize(saved);
    // deep is the one variable waiting, as it is the one saved by name; the ids, those of empty
    // handles included, were settled during the read.
    EXPECT_EQ(component->GetPendingObjectVariables().size(), 1u);
    EXPECT_EQ(component->GetExposedVariables().at("A.lua").count("deep"), 0u) << "until the post-load step";
    component->PostDeserialize();
    EXPECT_TRUE(component->GetPendingObjectVariables().empty());
    // The save was made from the grandchild, but the name now fits two descendants. The one
    // directly under the owner wins, though it was made later, so a name does not pin the object
    // it was saved from.
    EXPECT_EQ(HandleObject("A.lua", "deep"), nearer);
    EXPECT_EQ(HandleObject("A.lua", "stranger"), stranger);
    EXPECT_EQ(HandleObject("A.lua", "raw"), stranger);
    EXPECT_EQ(HandleObject("A.lua", "gone"), nullptr);
    EXPECT_EQ(HandleObject("A.lua", "null"), nullptr);
    // An id that names no alive object, and a name no descendant has: the empty handle.
    component->Deserialize(Document({"A.lua"}, "A.lua", {{"a", {"GameObject", 100000}}, {"b", {"GameObject", "x"}}}));
    // The archetype form of the post-load step settles waiting names too: b becomes an empty
    // handle here although adding the script failed.
    testing::internal::CaptureStdout();
    component->PostDeserializeArchetype(); // A.lua is in no library: printed, and the step goes on
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Failed to add A.lua"), std::string::npos);
    EXPECT_EQ(HandleObject("A.lua", "a"), nullptr);
    EXPECT_EQ(HandleObject("A.lua", "b"), nullptr);
}

TEST_F(ScriptSettings, HandEditedNumbersAreTruncatedOrSkippedWithALine)
{
    // The limits differ by tag. An Integer must fit a signed 32-bit value, so 2147483648, one
    // above the largest, is skipped; an object id must fit an unsigned one, so -1 and 1e12 are out
    // while 0.0 is id 0. Booleans count as 0 or 1 for Integer and Float.
    const json document = Document({"A.lua"}, "A.lua",
                                   {{"a", {"Integer", 2.9}},
                                    {"b", {"Integer", -2.9}},
                                    {"c", {"Integer", true}},
                                    {"d", {"Integer", 1e20}},
                                    {"e", {"Integer", 2147483648u}},
                                    {"f", {"Float", false}},
                                    {"g", {"Float", 7}},
                                    {"h", {"GameObject", -1}},
                                    {"i", {"GameObject", 1e12}},
                                    {"j", {"GameObject", 0.0}}});
    testing::internal::CaptureStdout();
    component->Deserialize(document);
    // The numbers appear as json prints them, hence 1e+20 for 1e20 and 1000000000000.0 for 1e12.
    // Each skipped variable gives one line, in the order of the names.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Script variable d of A.lua: 1e+20 does not fit in 32 bits; skipped\n"
              "Script variable e of A.lua: 2147483648 does not fit in 32 bits; skipped\n"
              "Script variable h of A.lua: -1 does not fit in 32 bits; skipped\n"
              "Script variable i of A.lua: 1000000000000.0 does not fit in 32 bits; skipped\n");
    EXPECT_EQ(*Variable("A.lua", "a").Get<int>(), 2);
    // Truncation goes toward zero: rounding down would give -3 here.
    EXPECT_EQ(*Variable("A.lua", "b").Get<int>(), -2);
    EXPECT_EQ(*Variable("A.lua", "c").Get<int>(), 1);
    EXPECT_EQ(*Variable("A.lua", "f").Get<float>(), 0.0f);
    EXPECT_EQ(*Variable("A.lua", "g").Get<float>(), 7.0f);
    // No post-load step has run, so this also shows that an id is bound during the read.
    EXPECT_EQ(HandleObject("A.lua", "j"), factory.GetGameObject(0));
    // Skipped means absent, not set to 0.
    for (const char* skipped : {"d", "e", "h", "i"})
        EXPECT_EQ(component->GetExposedVariables().at("A.lua").count(skipped), 0u) << skipped;
}

// A wrong json type, unlike a gap or an Integer that is too large, throws out of Deserialize, with
// the path of keys in the message. Reading stops there: a, listed first, stays, while b and c do
// not enter the map.
TEST_F(ScriptSettings, AValueOfTheWrongKindLeavesWithWhatWasReadBefore)
{
    // Some rows are stricter than the number rules suggest. 1 is no Boolean although true is
    // accepted as an Integer; 1e300 fits a double but not a float, and throws where an oversized
    // Integer is skipped; a Vector3 needs all three parts.
    const struct
    {
        const char* tag;
        json value;
        const char* error;
    } cases[] = {
        {"String", 5, R"("ExposeVariables": "A.lua": "b": type must be string, but is number)"},
        {"Integer", "5", R"("ExposeVariables": "A.lua": "b": type must be number, but is string)"},
        {"Float", "5", R"("ExposeVariables": "A.lua": "b": type must be number, but is string)"},
        {"Float", 1e300, R"("ExposeVariables": "A.lua": "b": 1e+300 is out of the range of a float)"},
        {"Vector3", {{"x", 1}, {"y", 2}}, R"("ExposeVariables": "A.lua": "b": key 'z' not found)"},
        {"Boolean", 1, R"("ExposeVariables": "A.lua": "b": type must be boolean, but is number)"},
        {"GameObject", nullptr, R"("ExposeVariables": "A.lua": "b": type must be string, but is null)"},
        {"Material", 3, R"("ExposeVariables": "A.lua": "b": type must be string, but is number)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tag);
        const json document =
            Document({"A.lua"}, "A.lua", {{"a", {"Integer", 1}}, {"b", {c.tag, c.value}}, {"c", {"Integer", 3}}});
        std::string error;
        // Caught by hand because the text matters, not only the type. If nothing is thrown, error
        // stays empty and the search for the expected text fails the case.
        try
        {
            component->Deserialize(document);
        }
        catch (const json::exception& e)
        {
            error = e.what();
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The script list is taken before the variables, so it survives the failure.
        EXPECT_EQ(component->GetScripts(), std::list<std::string>{"A.lua"});
        EXPECT_EQ(component->GetExposedVariables().at("A.lua").size(), 1u) << "a, read before b";
    }
    EXPECT_THROW(component->Deserialize(json::parse(R"({"Scripts": "A.lua"})")), json::type_error);
}

// What a single component throws is caught inside the factory's load, which prints one line and
// continues with the next component.
TEST_F(ScriptSettings, ALevelWithABadValueLoadsOnWithOneLine)
{
    component->GetScripts().push_back("A.lua");
    component->GetExposedVariables()["A.lua"].emplace("speed", ExposeVariable(5));
    MakeScripted("second", {"B.lua"});
    json section;
    factory.Serialize(section);
    // Starts from a valid save and spoils one value: speed was saved as an Integer, so a string
    // there throws. Records are numbered from 1 and objects from 0, hence Data_1 for object 0.
    section["Factory"]["ScriptComponent"]["Data_1"]["ExposeVariables"]["A.lua"]["speed"] = "fast";
    testing::internal::CaptureStdout();
    factory.Deserialize(section, "Levels\\bad.lvl");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Here got problem: Levels\\bad.lvl: Factory.ScriptComponent.Data_1 of object 0: "
                   "[json.exception.type_error.302] \"ExposeVariables\": \"A.lua\": \"speed\": type must be number, "
                   "but is string\n");
    ScriptComponent* first = factory.GetGameObject(0)->GetComponent<ScriptComponent>();
    ScriptComponent* second = factory.GetGameObject(1)->GetComponent<ScriptComponent>();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetScripts(), std::list<std::string>{"A.lua"});
    EXPECT_EQ(second->GetScripts(), std::list<std::string>{"B.lua"});
}

TEST_F(ScriptSettings, AResourceNotLoadedYetIsBoundByItsReadyEvent)
{
    GameObject* owner = component->GetOwner();
    resources.Load<Material>("Assets\\odd.png"); // a material under a texture's name
    component->Deserialize(Document({"A.lua"}, "A.lua",
                                    {{"first", {"Texture", "later.png"}},
                                     {"second", {"Texture", "later.png"}},
                                     {"odd", {"Texture", "odd.png"}},
                                     {"sound", {"Audio", "s.xyz"}}}));
    // One wait per variable, not per resource: first and second name the same file and count
    // twice. odd waits too, since the loaded odd.png is a material and does not satisfy a Texture
    // variable.
    EXPECT_EQ(component->GetPendingResourceVariables().size(), 4u);
    EXPECT_TRUE(component->GetExposedVariables().at("A.lua").empty()) << "absent until ready";
    // What play would see meanwhile is the declaration's default; the save has nothing yet.
    EXPECT_FALSE(component->Serialize().contains("ExposeVarNames"));

    // SyncAll finishes the loads and announces them, but the announcements then sit in the owner's
    // queue; the variables are bound when that queue is updated.
    resources.manager.LoadAsync<Texture>("Assets\\later.png");
    resources.manager.LoadAsync<Audio>("Assets\\s.xyz");
    ASSERT_TRUE(resources.SyncAll());
    owner->GetEventManager()->Update();
    const ExposeVariableMap& variables = component->GetExposedVariables().at("A.lua");
    Texture* later = *variables.at("first").Get<Texture*>();
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->GetName(), "later.png");
    EXPECT_EQ(*variables.at("second").Get<Texture*>(), later) << "each wait binds its own variable";
    // Each bound variable holds one reference of its own, so two variables on one texture make 2.
    EXPECT_EQ(later->GetReferenceCount(), 2);
    // A material named like a texture, and a name whose ending says no kind: ignored.
    EXPECT_EQ(variables.count("odd"), 0u);
    EXPECT_EQ(variables.count("sound"), 0u);
    // odd and sound keep waiting, as an ignored event does not use up a wait.
    EXPECT_EQ(component->GetPendingResourceVariables().size(), 2u);
    EXPECT_EQ(component->Serialize()["ExposeVariables"]["A.lua"]["first"], "later.png");
}

TEST_F(ScriptSettings, AReadyEventOutlivingItsResourceBindsNothing)
{
    component->Deserialize(Document({"A.lua"}, "A.lua", {{"look", {"Material", "gone.mat"}}}));
    // The wait exists before the load, so finishing the load queues an event for the owner. It is
    // delivered only after the material is gone, which is the order under test.
    resources.manager.LoadAsync<Material>("Assets\\gone.mat");
    ASSERT_TRUE(resources.SyncAll());
    // Unloaded while the announcement waits in the owner's queue.
    resources.manager.UnloadAllResource();
    component->GetOwner()->GetEventManager()->Update();
    EXPECT_EQ(component->GetExposedVariables().at("A.lua").count("look"), 0u);
    // The stale event does not use up the wait, and the variable stays absent rather than being
    // bound to null.
    EXPECT_EQ(component->GetPendingResourceVariables().size(), 1u);
}
}
