/*
 * Feeds hand-built JSON to the level validator and checks what it accepts and what it refuses with
 * MalformedLevel. GoodSection builds one valid section, and each refusal row edits a fresh copy of
 * it and names a piece of the text the exception must carry. Because the base is valid, the edit
 * alone causes the refusal. A row that touches several fields mostly does so to keep the other
 * rules satisfied, so that the intended check is the one that speaks. Archetype documents go
 * through a second table of the same shape with their own base document.
 */
#include "System/GameObjects/LevelValidator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace OrvaneEngine;

namespace
{
const std::vector<std::string> kTypes{"Transform", "MeshRenderer"};

// Builds the counters that the object section and a component record have in common. Capacity is
// derived from the page count, so the two agree from the start: 1 page gives 64 and 3 pages would
// give 192.
json Pool(unsigned elements, unsigned pages, json free = json::array())
{
    return {{"NoOfElements", elements}, {"CapacityOfVector", pages * 64}, {"NoOfPages", pages},
            {"PageSize", 64}, {"FreeIndices", free}};
}

// ID is the component's own slot and AttachedID the slot of the object that owns it. Parent and
// children are transform IDs, not object IDs, and a null parent marks a root.
json TransformEntry(unsigned id, unsigned owner, json parent, json children)
{
    return {{"ID", id}, {"AttachedID", owner}, {"Enabled", true}, {"Parent", parent}, {"Child", children}};
}

// Two objects, the second a child of the first, each with a transform.
json GoodSection()
{
    json section = Pool(2, 1);
    // Entry keys count from 1 while IDs count from 0, so Obj_1 sits in slot 0 and Obj_2 in slot 1.
    // The Data_ keys below follow the same pattern.
    section["GameObjects"]["Obj_1"] = {{"ID", 0}, {"Enabled", true}, {"Name", "A"}, {"Tag", 0}};
    section["GameObjects"]["Obj_2"] = {{"ID", 1}, {"Enabled", true}, {"Name", "B"}, {"Tag", 0}};
    json transforms = Pool(2, 1);
    // A link has to be stated from both ends: transform 0 lists 1 as a child here, and transform 1
    // names 0 as its parent on the next line. A row that edits one end must edit the other too,
    // unless the disagreement is what it tests.
    transforms["Data_1"] = TransformEntry(0, 0, nullptr, {1});
    transforms["Data_2"] = TransformEntry(1, 1, 0, json::array());
    section["Factory"]["Transform"] = transforms;
    // An empty object is accepted for a listed type, so a component type without a pool needs no
    // counters.
    section["Factory"]["MeshRenderer"] = json::object();
    return section;
}

// One refusal row. The name labels a failure in the test output, breakIt edits a valid document in
// place, and message is a fragment to find inside what(), so it need not be the full text.
struct Case
{
    const char* name;
    std::function<void(json&)> breakIt;
    const char* message;
};
}

TEST(LevelValidator, AcceptsWellFormedSectionsAndTheAllowedOddities)
{
    EXPECT_NO_THROW(LevelValidator::CheckSection(GoodSection(), kTypes, "Transform"));

    json unsaved = GoodSection(); // objects that are not saved still count
    // Five elements with no free index mean slots 0 to 4 have been handed out, although just two
    // objects are listed. That is what makes owner 4 on the next line acceptable. A component
    // record gets no such leeway, as the row with a count of 60 shows.
    unsaved["NoOfElements"] = 5;
    unsaved["Factory"]["Transform"]["Data_2"]["AttachedID"] = 4; // an owner the level does not restore
    EXPECT_NO_THROW(LevelValidator::CheckSection(unsaved, kTypes, "Transform"));

    json fallback = GoodSection(); // no page size: one page of 64
    fallback.erase("PageSize");
    EXPECT_NO_THROW(LevelValidator::CheckSection(fallback, kTypes, "Transform"));

    // Neither GameObjects nor Factory exists in this section, so both may be absent when there is
    // nothing to restore.
    json empty = Pool(0, 1); // nothing at all
    EXPECT_NO_THROW(LevelValidator::CheckSection(empty, kTypes, "Transform"));
}

TEST(LevelValidator, RefusesBrokenCountersIdsAndLinks)
{
    // Slots count as handed out up to the number of elements plus the number of free indices. The
    // base section has two elements and no free index, so just 0 and 1 qualify, and several rows
    // depend on that sum.
    const Case cases[] = {
        {"not an object", [](json& s) { s = json::array(); }, "GameObjectFactory: is not an object"},
        {"page size 0", [](json& s) { s["PageSize"] = 0; }, "GameObjectFactory: \"PageSize\" 0 is not 64"},
        {"huge page count",
         [](json& s) {
             // A capacity of 0 does not match this page count either, yet the expected text is the
             // one about the page limit. The limit therefore has to be tested before the capacity
             // is compared with the pages.
             s["NoOfPages"] = 4000000000u;
             s["CapacityOfVector"] = 0;
         },
         "\"NoOfPages\" 4000000000 is more than 16384"},
        {"negative count", [](json& s) { s["NoOfElements"] = -1; }, "\"NoOfElements\" -1 is negative"},
        {"capacity beyond pages", [](json& s) { s["CapacityOfVector"] = 6400; },
         "\"CapacityOfVector\" 6400 does not match 1 page(s) of 64"},
        {"pages the indices never needed",
         [](json& s) {
             // Capacity is raised along with the pages, 3 * 64 = 192, so the two still match. What
             // remains wrong is that two handed-out indices fit in one page.
             s["NoOfPages"] = 3;
             s["CapacityOfVector"] = 192;
         },
         "\"NoOfPages\" 3 is more than its indices need"},
        {"elements beyond capacity", [](json& s) { s["NoOfElements"] = 65; }, "is more than the pool's 64 slots"},
        {"missing counter", [](json& s) { s.erase("NoOfElements"); }, "\"NoOfElements\" is missing"},
        {"free index out of range", [](json& s) { s["FreeIndices"] = {64}; }, "free index 64 is outside"},
        {"free index in use", [](json& s) { s["FreeIndices"] = {1}; }, "GameObjects.Obj_2: \"ID\" 1 is also a free index"},
        {"free index twice", [](json& s) { s["FreeIndices"] = {5, 5}; }, "free index 5 is listed twice"},
        {"object id out of range", [](json& s) { s["GameObjects"]["Obj_1"]["ID"] = 64; },
         "GameObjects.Obj_1: \"ID\" 64 is outside the pool's 64 slots"},
        {"object id twice", [](json& s) { s["GameObjects"]["Obj_2"]["ID"] = 0; }, "\"ID\" 0 is used twice"},
        {"object name of the wrong type", [](json& s) { s["GameObjects"]["Obj_1"]["Name"] = 3; },
         "GameObjects.Obj_1: \"Name\" is not a string"},
        {"object without a tag", [](json& s) { s["GameObjects"]["Obj_1"].erase("Tag"); }, "\"Tag\" is missing"},
        {"factory of the wrong type", [](json& s) { s["Factory"] = 7; }, "Factory: is not an object"},
        {"record of the wrong type", [](json& s) { s["Factory"]["Transform"] = "x"; }, "Factory.Transform: is not an object"},
        {"missing component entry", [](json& s) { s["Factory"]["Transform"].erase("Data_2"); },
         "Factory.Transform: \"Data_2\" is missing"},
        {"component count beyond entries", [](json& s) { s["Factory"]["Transform"]["NoOfElements"] = 60; },
         "\"NoOfElements\" 60 is more than the entries present"},
        {"component id twice", [](json& s) { s["Factory"]["Transform"]["Data_2"]["ID"] = 0; }, "\"ID\" 0 is used twice"},
        {"owner out of range", [](json& s) { s["Factory"]["Transform"]["Data_2"]["AttachedID"] = 64; },
         "\"AttachedID\" 64 is outside the object pool's 64 slots"},
        {"owner missing", [](json& s) { s["Factory"]["Transform"]["Data_2"].erase("AttachedID"); },
         "\"AttachedID\" is missing"},
        // A later object in that slot would take the component over.
        {"owner in a free slot",
         [](json& s) {
             // Two elements plus one free index make three slots handed out, 0 to 2. Slot 2 is
             // therefore known to the pool but free, which sets this row apart from the next one,
             // where owner 7 lies beyond anything handed out.
             s["NoOfElements"] = 2;
             s["FreeIndices"] = {2};
             s["Factory"]["Transform"]["Data_2"]["AttachedID"] = 2;
         },
         "Factory.Transform.Data_2: \"AttachedID\" 2 is a free object slot"},
        {"owner never handed out", [](json& s) { s["Factory"]["Transform"]["Data_2"]["AttachedID"] = 7; },
         "Factory.Transform.Data_2: \"AttachedID\" 7 is an object slot the pool has not handed out"},
        {"two of a type on one object", [](json& s) { s["Factory"]["Transform"]["Data_2"]["AttachedID"] = 0; },
         "Factory.Transform.Data_2: \"AttachedID\" 0 already has a Transform in \"Data_1\""},
        {"component id never handed out",
         [](json& s) {
             // The child list of Data_1 follows the ID to 5, so both ends of the link still agree.
             // The refusal then comes from the slot itself, since 5 is past the two slots handed
             // out.
             s["Factory"]["Transform"]["Data_2"]["ID"] = 5;
             s["Factory"]["Transform"]["Data_1"]["Child"] = {5};
         },
         "Factory.Transform.Data_2: \"ID\" 5 is a slot the pool has not handed out"},
        {"object id never handed out", [](json& s) { s["GameObjects"]["Obj_2"]["ID"] = 9; },
         "GameObjects.Obj_2: \"ID\" 9 is a slot the pool has not handed out"},
        // Messages show a sub-document by its kind, never by its text.
        {"parent of the wrong kind",
         [](json& s) { s["Factory"]["Transform"]["Data_2"]["Parent"] = {{"a", {{"b", {1, 2, 3}}}}}; },
         "Factory.Transform.Data_2: \"Parent\" an object is not a transform index"},
        {"child of the wrong kind", [](json& s) { s["Factory"]["Transform"]["Data_1"]["Child"] = {"one"}; },
         "\"Child\" a string is not a transform index"},
        {"free index of the wrong kind", [](json& s) { s["FreeIndices"] = {{1, {2}}}; },
         "\"FreeIndices\" holds an array, not an index"},
        {"parent out of range", [](json& s) { s["Factory"]["Transform"]["Data_2"]["Parent"] = 99; },
         "\"Parent\" 99 is not a transform index"},
        {"parent not agreeing", [](json& s) { s["Factory"]["Transform"]["Data_1"]["Child"] = json::array(); },
         "does not list it as a child"},
        {"child not agreeing", [](json& s) { s["Factory"]["Transform"]["Data_2"]["Parent"] = nullptr; },
         "\"Child\" 1 names another parent"},
        {"child twice",
         [](json& s) { s["Factory"]["Transform"]["Data_1"]["Child"] = {1, 1}; }, "\"Child\" 1 is listed twice"},
        {"parent loop",
         [](json& s) {
             // Transform 0 gets parent 1 while 1 keeps parent 0, and each lists the other as a
             // child. All links agree pairwise, so the loop shows up just by following the parents
             // upwards.
             s["Factory"]["Transform"]["Data_1"]["Parent"] = 1;
             s["Factory"]["Transform"]["Data_2"]["Child"] = {0};
         },
         "is its own ancestor"},
        {"own parent",
         [](json& s) {
             // Transform 1 becomes its own parent and its own child, and transform 0 stops listing
             // it. No link disagrees any more, which leaves the self-parent rule as the one
             // broken.
             s["Factory"]["Transform"]["Data_2"]["Parent"] = 1;
             s["Factory"]["Transform"]["Data_2"]["Child"] = {1};
             s["Factory"]["Transform"]["Data_1"]["Child"] = json::array();
         },
         "is its own parent"},
        {"links missing", [](json& s) { s["Factory"]["Transform"]["Data_1"].erase("Child"); }, "\"Child\" is missing"},
    };
    for (const Case& c : cases)
    {
        // A fresh section for each row keeps the damage of one row out of the next.
        json section = GoodSection();
        c.breakIt(section);
        try
        {
            LevelValidator::CheckSection(section, kTypes, "Transform");
            // Reached when nothing was thrown. ADD_FAILURE does not end the test, so the remaining
            // rows still run and report under their own names.
            ADD_FAILURE() << c.name << ": accepted";
        }
        catch (const MalformedLevel& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
            // A message has to stay on one line, also when the offending value is a nested
            // document.
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << c.name;
        }
    }
}

TEST(LevelValidator, ArchetypeDocuments)
{
    // Serves as the base of the good document, as its child and as the building block of the deep
    // chain, so the same fields are expected at each level.
    const json leaf = {{"Enabled", true}, {"Name", "Leaf"}, {"Tag", 0}, {"ChildCount", 0}, {"Components", json::object()}};
    json good = leaf;
    good["ChildCount"] = 2;
    good["Child_0"] = leaf; // a missing Child_1 is allowed
    EXPECT_NO_THROW(LevelValidator::CheckArchetype(good));

    json deep = leaf;
    // Builds the chain from the inside out by wrapping the leaf once per turn. With the limit of
    // 256 named in the expected message, that makes 257 wraps around the innermost leaf, which is
    // past the limit.
    for (unsigned i = 0; i < LevelValidator::kMaxArchetypeDepth + 1; ++i)
    {
        json parent = leaf;
        parent["ChildCount"] = 1;
        // The chain so far moves into its new parent, and the next line moves that parent back
        // into deep. Copying instead would duplicate the whole chain on each turn.
        parent["Child_0"] = std::move(deep);
        deep = std::move(parent);
    }
    // The last row captures deep by reference, so deep has to outlive this table. Its lambda
    // copies the chain over the document and leaves deep itself unchanged.
    const Case cases[] = {
        {"not an object", [](json& d) { d = 3; }, "Archetype: is not an object"},
        {"no name", [](json& d) { d.erase("Name"); }, "\"Name\" is missing"},
        {"enabled of the wrong type", [](json& d) { d["Enabled"] = "yes"; }, "\"Enabled\" is not a boolean"},
        {"huge child count", [](json& d) { d["ChildCount"] = 4000000000u; }, "\"ChildCount\" 4000000000 is more"},
        {"negative child count", [](json& d) { d["ChildCount"] = -2; }, "\"ChildCount\" -2 is negative"},
        {"broken child", [](json& d) { d["Child_0"].erase("Tag"); }, "Archetype.Child_0: \"Tag\" is missing"},
        {"components of the wrong type", [](json& d) { d["Components"] = 1; }, "\"Components\" is not an object"},
        {"too deep", [&](json& d) { d = deep; }, "is nested deeper than 256 levels"},
    };
    for (const Case& c : cases)
    {
        json document = good;
        c.breakIt(document);
        try
        {
            LevelValidator::CheckArchetype(document);
            ADD_FAILURE() << c.name << ": accepted";
        }
        catch (const MalformedLevel& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}
