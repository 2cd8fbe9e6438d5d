// Exposed script variables: the scan of a script's declarations, the merge with values
// loaded from a level, what a script's Initialize sees, and the library's running read.
#include "Support/ScriptFixture.h"

#include "System/Graphics/Material.h"
#include "System/Math/Vec3.h"
#include "System/Script/OGameObjectHandler.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Each test gets a fresh object with a ScriptComponent. The helpers turn a script's variables into
// JSON, so a whole scan is checked with one comparison.
class ExposedVariables : public ScriptFixture
{
protected:
    ScriptComponent* script = MakeScripted("o", {});

    // The scan of one script, as the settings save its variables: {"tag", value} by name.
    json Scan(const std::string& name, const std::string& text)
    {
        WriteScript(name, text);
        // An exception from the scan passes through here before Saved is reached, so a test of a
        // failed scan calls Saved itself to see what is left.
        script->ReadExposeVariables(name);
        return Saved(name);
    }
    json Saved(const std::string& name)
    {
        // This checks what a level would save. The lookups below need a type and a value for each
        // listed name: indexing a const json with a missing key is undefined.
        const json saved = script->Serialize();
        json variables = json::object();
        if (saved.contains("ExposeVarNames") && saved["ExposeVarNames"].contains(name))
            for (const std::string variable : saved["ExposeVarNames"][name])
                variables[variable] = {saved["ExposeVarType"][name][variable], saved["ExposeVariables"][name][variable]};
        return variables;
    }
    // The message of what call throws; "" when it throws nothing.
    template <typename Call>
    static std::string Failure(Call&& call)
    {
        return MessageOf<std::exception>(call);
    }
};

// Without a dot a number goes to stoi, which stops at the first character it cannot use, so "1e50"
// gives 1. With a dot, "1.0e50" goes to stof and is beyond a float's range; 99999999999 is beyond
// an int's 2147483647. Quoted text stays a String even with a dot or GameObject inside.
TEST_F(ExposedVariables, ValueTextsChooseKindAndDefault)
{
    const struct
    {
        const char* value;
        const char* tag;   // null: the scan fails
        const char* saved; // the default as saved, or the failure's text
    } cases[] = {
        {"5", "Integer", "5"},
        {"-7 -- below zero", "Integer", "-7"},
        {"5 -- five", "Integer", "5"},
        {"5 -- five.0", "Float", "5.0"}, // a dot anywhere, a comment too
        {"1e50", "Integer", "1"},
        {"5.0", "Float", "5.0"},
        {"0.5", "Float", "0.5"},
        {".5", nullptr, "invalid stoi argument"}, // no word character before the dot
        {"1.0e50", nullptr, "stof argument out of range"},
        {"99999999999", nullptr, "stoi argument out of range"},
        {"\"hello world\"", "String", "\"hello world\""},
        {"\"say \"hi\"\" -- quoted", "String", R"("say \"hi\"")"},
        {"\"open", "String", "\"open\""},
        {"\"GameObject.Find(x)\"", "String", "\"GameObject.Find(x)\""},
        {"true", "Boolean", "true"},
        {"false", "Boolean", "false"},
        {"true -- not false", "Boolean", "false"}, // the false test comes first
        {"untrue", nullptr, "invalid stoi argument"},
        {"Math.Vec3(1, 2.5, -3)", "Vector3", R"({"x": 1, "y": 2.5, "z": -3})"},
        {"Math.Vec3(1, 2, 3) -- up.", "Vector3", R"({"x": 1, "y": 2, "z": 3})"},
        {"Math_Vec3(4,5,6)", "Vector3", R"({"x": 4, "y": 5, "z": 6})"},
        {"Math.Vec3(1 2 3)", nullptr, "invalid stof argument"},
        {"GameObject.Find(x)", nullptr, "invalid stof argument"}, // a Float first
        {"GameObject", "GameObject", "4294967295"},
        {"nil -- a GameObject", "GameObject", "4294967295"},
        {"Material", "Material", "\"\""},
        {"MeshRenderer", "Model", "\"\""},
        {"Font", "Font", "\"\""},
        {"Sound", "Audio", "\"\""},
        {"Texture", "Texture", "\"\""},
        {"myTexture", nullptr, "invalid stoi argument"},
        {"", nullptr, "invalid string position"},
    };
    for (const char* lineEnd : {"\n", "\r\n"})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(c.value) + (lineEnd[0] == '\r' ? " (CRLF)" : ""));
            // Without this reset the merge would keep the value of the row before: "-7" is an
            // Integer like the "5" ahead of it, so v would still save as 5.
            script->Deserialize(json::object());
            const std::string text = std::string("--[[Public]] v = ") + c.value + lineEnd + "function Update() end" +
                                     lineEnd;
            if (!c.tag)
            {
                // For a failing row, saved holds the exact exception text. The wording is that of
                // Microsoft's C++ library; other standard libraries phrase these errors
                // differently.
                EXPECT_EQ(Failure([&] { Scan("S.lua", text); }), c.saved);
                continue;
            }
            // JSON compares 5 and 5.0 as equal numbers, so only the tag tells an Integer from a
            // Float here.
            EXPECT_EQ(Scan("S.lua", text), json({{"v", {c.tag, json::parse(c.saved)}}}));
        }
}

TEST_F(ExposedVariables, TheScanStopsAtTheWordFunctionAndKeepsFirstDeclarations)
{
    // The variable name is declared twice as a String, so "first" stays; kind goes from Integer to
    // Float, so 5.5 replaces 5. The search for function does not ask for a whole word:
    // functionSpeed ends the scan, and neither it nor after is stored.
    const json scanned = Scan("S.lua", "-- a plain comment\n"
                                       "--[[Public]] speed = 5\n"
                                       "--[[Public]] name = \"first\"\n"
                                       "--[[Public]] name = \"second\"\n"
                                       "--[[Public]] kind = 5\n"
                                       "--[[Public]] kind = 5.5\n"
                                       "--[[Public]]  = 1\n"
                                       "--[[Public]] functionSpeed = 2\n"
                                       "--[[Public]] after = 3\n");
    EXPECT_EQ(scanned, json::parse(R"({"": ["Integer", 1], "kind": ["Float", 5.5], "name": ["String", "first"],
                                       "speed": ["Integer", 5]})"));
    // A script without declarations has an entry, and is counted, all the same.
    EXPECT_EQ(Scan("Empty.lua", "function Update() end\n"), json::object());
    // Scan gives an empty object for a script without an entry too, so the Count is what proves
    // that Empty.lua was added beside S.lua.
    EXPECT_EQ(script->Serialize()["ExposeVariables"]["Count"], 2);
}

TEST_F(ExposedVariables, LoadedValuesOfTheDeclaredKindSurviveTheScan)
{
    script->Deserialize(json::parse(R"({"Scripts": ["S.lua"],
        "ExposeVarNames": {"S.lua": ["label", "old", "ratio", "speed"]},
        "ExposeVarType": {"S.lua": {"label": "Float", "old": "Integer", "ratio": "Integer", "speed": "Integer"}},
        "ExposeVariables": {"Count": 1, "S.lua": {"label": 2.0, "old": 1, "ratio": 3, "speed": 7}}})"));
    // speed is an Integer on both sides, so 7 stays over the declared 5. ratio changes from
    // Integer to Float, so the stored 3 goes. label's text has a dot and counts as a Float, which
    // the stored 2.0 matches; converting that text would throw, so the kinds must be compared
    // before any conversion.
    const json scanned = Scan("S.lua", "--[[Public]] speed = 5\n"
                                       "--[[Public]] ratio = 5.5\n"
                                       "--[[Public]] label = GameObject.Find(x)\n"
                                       "--[[Public]] fresh = true\n");
    // Kept without converting the text; replaced by the default; added; erased.
    EXPECT_EQ(scanned, json::parse(R"({"fresh": ["Boolean", true], "label": ["Float", 2.0], "ratio": ["Float", 5.5],
                                       "speed": ["Integer", 7]})"));
    // A name declared again with another kind takes the later kind; what is not declared
    // still goes.
    EXPECT_EQ(Scan("S.lua", "--[[Public]] speed = 5\n--[[Public]] speed = true\n--[[Public]] fresh = true\n"),
              json::parse(R"({"fresh": ["Boolean", true], "speed": ["Boolean", true]})"));
}

TEST_F(ExposedVariables, AFailedScanKeepsWhatItMergedAndErasesNothing)
{
    script->Deserialize(json::parse(R"({"Scripts": ["S.lua"], "ExposeVarNames": {"S.lua": ["count", "stale"]},
        "ExposeVarType": {"S.lua": {"count": "String", "stale": "Integer"}},
        "ExposeVariables": {"Count": 1, "S.lua": {"count": "x", "stale": 9}}})"));
    EXPECT_EQ(Failure([&] {
                  // keep is merged first. ".5" is taken for an Integer and stoi throws on it, so
                  // later is never reached, and neither is the step that removes undeclared names,
                  // which is why stale is still there.
                  Scan("S.lua", "--[[Public]] keep = 1\n--[[Public]] count = .5\n--[[Public]] later = 2\n");
              }),
              "invalid stoi argument");
    // The String was erased before its new default failed to convert.
    EXPECT_EQ(Saved("S.lua"), json::parse(R"({"keep": ["Integer", 1], "stale": ["Integer", 9]})"));
}

class ExposedVariablesBuilds : public BothBuilds
{
};

TEST_P(ExposedVariablesBuilds, EachDeliverableReadsItsOwnScriptFolderAndReportsAMissingFile)
{
    ScriptComponent* script = MakeScripted("o", {});
    WriteScript("Here.lua", "--[[Public]] speed = 5\n");
    script->ReadExposeVariables("Here.lua");
    EXPECT_EQ(script->GetExposedVariables().at("Here.lua").count("speed"), 1u);

    // The game program looks in "Scripts\", the library in its list only.
    work.WriteFile("Scripts/Unlisted.lua", "--[[Public]] speed = 5\n");
    testing::internal::CaptureStdout();
    script->ReadExposeVariables("Unlisted.lua");
    script->ReadExposeVariables("Missing.lua");
    const std::string out = testing::internal::GetCapturedStdout();
    // Only the game program finds Unlisted.lua, which was put in the folder without WriteScript. A
    // failed open is printed and not thrown, so the second read still runs.
    EXPECT_EQ(out, Game() ? "Missing.lua fail to open\n" : "Unlisted.lua fail to open\nMissing.lua fail to open\n");
    EXPECT_EQ(script->GetExposedVariables().count("Unlisted.lua"), Game() ? 1u : 0u);
    EXPECT_EQ(script->GetExposedVariables().count("Missing.lua"), 0u) << "nothing made, nothing erased";
}

INSTANTIATE_TEST_SUITE_P(Builds, ExposedVariablesBuilds,
                         testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram), BuildName);

// To Lua the marker is a closed block comment, so each declaration is also a plain assignment that
// runs when the script is loaded. Stored values must be written after that for Initialize to see
// them. offset is changed last, so the string still shows the value it was given.
const char* const kSeen = R"(--[[Public]] count = 5
--[[Public]] speed = 1.5
--[[Public]] label = "default"
--[[Public]] on = false
--[[Public]] offset = Math.Vec3(0, 0, 0)
--[[Public]] target = GameObject
--[[Public]] look = Material
function Initialize()
    _G.seen = table.concat({math.type(count), tostring(speed), label, tostring(on),
        offset.x .. ',' .. offset.y .. ',' .. offset.z, tostring(target:IsValid()), target:GetName(),
        tostring(look)}, ' ')
    offset.x = 100
end
)";

TEST_F(ExposedVariables, InitializeSeesTheStoredValues)
{
    GameObject* other = Make("other");
    WriteScript("Seen.lua", kSeen);
    script->GetScripts().push_back("Seen.lua");
    const json document = {{"Scripts", {"Seen.lua"}},
                           {"ExposeVarNames", {{"Seen.lua", {"count", "label", "look", "offset", "on", "speed", "target"}}}},
                           {"ExposeVarType",
                            {{"Seen.lua",
                              {{"count", "Integer"}, {"label", "String"}, {"look", "Material"}, {"offset", "Vector3"},
                               {"on", "Boolean"}, {"speed", "Float"}, {"target", "GameObject"}}}}},
                           {"ExposeVariables",
                            {{"Count", 1},
                             {"Seen.lua",
                              {{"count", 7}, {"label", "saved"}, {"look", ""}, {"offset", {{"x", 1}, {"y", 2}, {"z", 3}}},
                               {"on", true}, {"speed", 3}, {"target", other->GetID()}}}}}};
    script->Deserialize(document);
    engine.running = true;
    scripts.InitializeScripts();
    // The declared kind, not the JSON number, decides the Lua type: speed is stored as 3 but is a
    // Float, so it prints as 3.0, while count stays an integer. A Material variable that holds no
    // material is nil.
    EXPECT_EQ(Text("seen"), "integer 3.0 saved true 1.0,2.0,3.0 true other nil");
    // The script changed its copy of the vector only.
    EXPECT_EQ(*script->GetExposedVariables().at("Seen.lua").at("offset").Get<Vec3>(), Vec3(1, 2, 3));
}

TEST_F(ExposedVariables, AVariableOfNoKindHasNoWriterAndSavesOnlyItsName)
{
    WriteScript("A.lua", "--[[Public]] speed = 5\nfunction Initialize() end\n");
    script->GetScripts().push_back("A.lua");
    engine.running = true;
    // The ghost entry below has to come after this call, since a scan removes names that the
    // script does not declare.
    script->InitalizeScripts(&scripts);
    script->GetExposedVariables()["A.lua"]["ghost"]; // made by the map's index operator
    // The writer is looked up by kind in a map. An entry without a kind fails that lookup, and the
    // script's name is added to the error.
    EXPECT_EQ(ErrorOf([&] { script->InitializeS(); }), "invalid map<K, T> key from A.lua");
    // Read directly and not through Saved, which would look up a type and a value for each listed
    // name; ghost has neither.
    const json saved = script->Serialize();
    EXPECT_EQ(saved["ExposeVarNames"]["A.lua"], json({"ghost", "speed"}));
    EXPECT_FALSE(saved["ExposeVarType"]["A.lua"].contains("ghost"));
    EXPECT_FALSE(saved["ExposeVariables"]["A.lua"].contains("ghost"));
}

const char* const kRunning = R"(--[[Public]] count = 5
--[[Public]] label = "x"
--[[Public]] offset = Math.Vec3(1, 2, 3)
--[[Public]] on = false
--[[Public]] look = Material
--[[Public]] name = "n"
--[[Public]] target = GameObject
function Update()
    count = 3; label = 'changed'; offset = Math.Vec3(4, 5, 6); on = 'yes'; look = nil; name = 12
end
)";

TEST_F(ExposedVariables, TheRunningReadCopiesTheLiveValues)
{
    WriteScript("R.lua", kRunning);
    script->GetScripts().push_back("R.lua");
    engine.running = true;
    scripts.InitializeScripts();
    scripts.Update(0.0f);
    script->ReadRunningExposeVariables();
    const ExposeVariableMap& running = script->GetRunningExposeVariables().at("R.lua");
    for (const char* name : {"count", "name"})
        ASSERT_NE(running.at(name).Get<float>(), nullptr) << name << ": a number is copied as a Float";
    ASSERT_NE(running.at("on").Get<bool>(), nullptr);
    EXPECT_EQ(*running.at("count").Get<float>(), 3.0f);
    EXPECT_EQ(*running.at("name").Get<float>(), 12.0f);
    EXPECT_EQ(*running.at("label").Get<std::string>(), "changed");
    EXPECT_EQ(*running.at("offset").Get<Vec3>(), Vec3(4, 5, 6));
    EXPECT_TRUE(*running.at("on").Get<bool>()) << "Lua truth";
    // Get returns a pointer to the stored value, or null when the kind differs. Here that pointer
    // is valid and the Material pointer it leads to is null, so Lua's nil was copied as no
    // material.
    EXPECT_EQ(*running.at("look").Get<Material*>(), nullptr);
    EXPECT_EQ(running.count("target"), 0u) << "handles are not copied";
    // The stored values are what the level saves.
    EXPECT_EQ(*script->GetExposedVariables().at("R.lua").at("count").Get<int>(), 5);

    // A value that does not fit its variable ends the read; what came before stays.
    ASSERT_EQ(Run("GameObjects['" + std::to_string(script->GetOwner()->GetID()) + "'].R.label = {}"), "");
    // label now holds a table, which does not fit it, and the error stays inside the read. count
    // comes before label and is copied again; the other values of the first read are gone.
    script->ReadRunningExposeVariables();
    EXPECT_EQ(script->GetRunningExposeVariables().at("R.lua").size(), 1u);
    EXPECT_EQ(script->GetRunningExposeVariables().at("R.lua").count("count"), 1u);

    ScopedBuildKind game(BuildKind::GameProgram);
    // Cleared first, since values left by the library's reads would hide that the game program's
    // read copies nothing.
    script->GetRunningExposeVariables().clear();
    script->ReadRunningExposeVariables();
    EXPECT_TRUE(script->GetRunningExposeVariables().empty()) << "the library's only";
}
}
