/*
 * Checks how the Lua global Serializable travels to and from Data/SaveData.sysdat. Tests that save
 * fill the table with a Lua chunk, call SerializeData and compare the file's exact text; tests
 * that load write the file themselves, call DeserializeData and query the table through Lua
 * expressions. Both directions share one file in the fixture's work folder and one Lua state, so a
 * test that reuses them has to empty the table or replace the file first. Refusals are judged by
 * what is printed to standard output and by what stays unchanged in the file or the table.
 */
#include "Support/ScriptFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
// Without a root the save folder is the working directory.
class SaveData : public ScriptFixture
{
protected:
    // An ofstream creates no folders, so without this one Store would write nothing and report
    // nothing.
    SaveData() { work.MakeFolder("Data"); }

    std::filesystem::path File() const { return work.Path() / "Data" / "SaveData.sysdat"; }
    std::string Saved() const
    {
        // A file that cannot be opened reads as an empty string, the same as an empty file; tests
        // that care about absence ask exists instead.
        std::ifstream file(File(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call reads it.
    void Store(const std::string& text) const { std::ofstream(File(), std::ios::binary) << text; }

    // What the call printed.
    template <typename Call>
    static std::string Printed(Call&& call)
    {
        testing::internal::CaptureStdout();
        call();
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(SaveData, WhatSurvivesSavingAndReading)
{
    ASSERT_EQ(Run(R"(
        local s = Serializable
        s.int = 5
        s.text = 'kept'
        s.yes = true
        s.no = false
        s.seq = {10, 20}
        s.nested = {options = {volume = 0.5}}
        s.mixed = {7, x = 2}
        s.keyed = {[3] = 'c', ['12'] = 'n', [1.7] = 'f'}
        s.big = 16777217
        s.empty = {}
        s.fn = print
        s[7] = 'seven'
        s[1.5] = 'half'
    )"),
              "");
    EXPECT_EQ(Printed([&] { scripts.SerializeData(); }), "");
    // Keys are sorted as text and numbers are written as floats, so 5 becomes 5.0. 16777217 is
    // 2^24 + 1, which a 32-bit float cannot hold, so its survival shows that doubles are used. In
    // an inner table the key 1.7 is cut to "1", while the top-level key 1.5 stays "1.5". Beside
    // the list element 7 the named member x is dropped, and the empty table and the function
    // become null.
    EXPECT_EQ(Saved(), R"({"1.5":"half","7":"seven","big":16777217.0,"empty":null,"fn":null,"int":5.0,)"
                       R"("keyed":{"1":"f","12":"n","3":"c"},"mixed":{"1":7.0},"nested":{"options":{"volume":0.5}},)"
                       R"("no":false,"seq":{"1":10.0,"2":20.0},"text":"kept","yes":true})");

    // Lua allows existing fields to be set to nil during pairs. With the table emptied, each value
    // found below must come from the file.
    ASSERT_EQ(Run("for k in pairs(Serializable) do Serializable[k] = nil end"), "");
    scripts.DeserializeData();
    // List elements come back under string keys, so seq['1'] is 10.0 but seq[1] is nil. A null
    // comes back as an empty table, which is why fn is now a table.
    ExpectValues({
        {"math.type(Serializable.int)", "float"},
        {"Serializable.int", "5.0"},
        {"Serializable.text", "kept"},
        {"Serializable.yes", "true"},
        {"Serializable.no == false", "true"},
        {"Serializable.seq['1'] + Serializable.seq['2']", "30.0"},
        {"Serializable.seq[1]", "nil"},
        {"Serializable.nested.options.volume", "0.5"},
        {"Serializable.mixed.x", "nil"},
        {"Serializable.keyed['3'] .. Serializable.keyed['12'] .. Serializable.keyed['1']", "cnf"},
        {"string.format('%d', Serializable.big)", "16777217"},
        {"next(Serializable.empty)", "nil"},
        {"type(Serializable.fn)", "table"},
        {"Serializable['7']", "seven"},
        {"Serializable['1.5']", "half"},
    });
}

TEST_F(SaveData, EmptyDataIsNullAndReadingItSetsNothing)
{
    scripts.SerializeData();
    EXPECT_EQ(Saved(), "null");
    ASSERT_EQ(Run("Serializable.kept = 1"), "");
    EXPECT_EQ(Printed([&] { scripts.DeserializeData(); }), "");
    EXPECT_EQ(Text("Serializable.kept"), "1");

    std::filesystem::remove(File());
    EXPECT_EQ(Printed([&] { scripts.DeserializeData(); }), "") << "a missing file is no error";
    scripts.ClearSerializeData();
    EXPECT_EQ(Text("next(Serializable)"), "nil");
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SaveData, FilesReadAsWritten)
{
    Store(R"({"wide": 3000000000, "negative": -7, "flag": false, "none": null, "deep": {"a": {"b": true}}})");
    scripts.DeserializeData();
    // 3000000000 is above the 32-bit signed limit of 2147483647. Written without a decimal point
    // it arrives as a Lua integer, unlike the 5.0 above.
    EXPECT_EQ(Text("math.type(Serializable.wide) .. ' ' .. Serializable.wide"), "integer 3000000000");
    EXPECT_EQ(Text("Serializable.negative"), "-7");
    EXPECT_EQ(Text("Serializable.flag == false"), "true");
    EXPECT_EQ(Text("next(Serializable.none)"), "nil");
    EXPECT_EQ(Text("Serializable.deep.a.b"), "true");
}

TEST_F(SaveData, BadFilesGiveOneLineAndKeepWhatWasRead)
{
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    // In the fourth row a is set before the array under b ends the read, so a stays and b and e
    // are missing. In the last row a also comes first, yet nothing is set: the depth is refused
    // before any member is stored.
    const struct
    {
        std::string file;
        std::string line; // a part of the one line printed
        const char* set;  // the members set afterwards
    } cases[] = {
        {"not json", "SaveData.sysdat : [json.exception.parse_error", ""},
        {"[1, 2]", "SaveData.sysdat : the top level is not an object", ""},
        {"7", "SaveData.sysdat : the top level is not an object", ""},
        {R"({"a": 1, "b": {"c": 2, "d": [1]}, "e": 3})", "SaveData.sysdat : b.d holds an array", "a"},
        {R"({"a": 1, "x": )" + deep + "}", "SaveData.sysdat : is nested deeper than 512 levels", ""},
    };
    for (const auto& c : cases)
    {
        // Without this the member a left by the fourth row would be counted in the fifth.
        ASSERT_EQ(Run("for k in pairs(Serializable) do Serializable[k] = nil end"), "");
        Store(c.file);
        const std::string printed = Printed([&] { scripts.DeserializeData(); });
        EXPECT_NE(printed.find(c.line), std::string::npos) << c.file << " printed " << printed;
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
        std::string members;
        for (const auto& [key, value] : LuaBind::LuaRef::Global(L, "Serializable").Entries())
            members += key.Cast<std::string>();
        EXPECT_EQ(members, c.set) << c.file;
    }
}

TEST_F(SaveData, AFailedWriteKeepsTheOldFile)
{
    Store(R"({"old":1.0})");
    // A folder in this place prevents a file of the same name from being opened for writing, which
    // makes the save fail.
    std::filesystem::create_directory(work.Path() / "Data" / "SaveData.sysdat.tmp");
    ASSERT_EQ(Run("Serializable.new = 2"), "");
    EXPECT_EQ(Printed([&] { scripts.SerializeData(); }), "Cannot serialize data!\n");
    EXPECT_EQ(Saved(), R"({"old":1.0})");
}

TEST_F(SaveData, ATableContainingItselfIsSavedAsNullWhereItRepeats)
{
    ASSERT_EQ(Run("Serializable.loop = {name = 'loop'}; Serializable.loop.me = Serializable.loop; "
                  "Serializable.root = Serializable"),
              "");
    const std::string printed = Printed([&] { scripts.SerializeData(); });
    // One line each, in the table's traversal order.
    for (const char* line : {"Save Data Error : Serializable.loop.me contains itself; saved as null there\n",
                             "Save Data Error : Serializable.root contains itself; saved as null there\n"})
        EXPECT_NE(printed.find(line), std::string::npos) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 2);
    EXPECT_EQ(Saved(), R"({"loop":{"me":null,"name":"loop"},"root":null})");
}

TEST_F(SaveData, TooDeepATableIsNotSaved)
{
    Store(R"({"old":1.0})");
    // Builds a chain of 600 tables, past the limit of 512. The message names just the first step
    // of the path, Serializable.next.
    ASSERT_EQ(Run("local t = Serializable; for i = 1, 600 do t.next = {}; t = t.next end"), "");
    EXPECT_EQ(Printed([&] { scripts.SerializeData(); }),
              "Save Data Error : Serializable.next nests deeper than 512 levels; nothing was saved\n");
    EXPECT_EQ(Saved(), R"({"old":1.0})");
}

TEST_F(SaveData, ASerializableThatIsNoTableIsLeftAlone)
{
    ASSERT_EQ(Run("Serializable = 5"), "");
    scripts.SerializeData();
    // Must come before Store, which creates the file itself.
    EXPECT_FALSE(std::filesystem::exists(File()));
    Store(R"({"a":1})");
    scripts.DeserializeData();
    scripts.ClearSerializeData();
    EXPECT_EQ(Text("Serializable"), "5");
}
}
