/*
 * Checks reading and writing of JSON with texts and files that go wrong in known ways.
 * ReadJsonFile gives the same refusals as ParseJson, with the path in front; a failure fills the
 * error string and leaves the caller's document as it was. Writing does not refuse bad text: it
 * swaps the bytes for U+FFFD and prints a line for each entry. Tests that use files work in a
 * temporary folder made the current one, so that relative paths land in it.
 */
#include "Core/JsonFile.h"

#include "Support/EngineHost.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace OrvaneEngine;
using OrvaneTest::ReadText;
using OrvaneTest::TempDirectory;
namespace fs = std::filesystem;

namespace
{
// The literal is split because a hex escape takes in all hex digits after it, and the first letter
// of "ayer" is one.
const std::string kBad = "Pl\xff" "ayer"; // not UTF-8
const std::string kReplaced = "Pl\xef\xbf\xbd" "ayer"; // U+FFFD in its place

// Nested(3) gives [[[]]], so depth is the number of brackets open at the innermost point.
std::string Nested(unsigned depth, char open = '[', char close = ']')
{
    return std::string(depth, open) + std::string(depth, close);
}

std::string Repeated(const std::string& part, unsigned times)
{
    std::string text;
    for (unsigned i = 0; i < times; ++i)
        text += part;
    return text;
}

// Nothing of the text but its own ASCII may reach a message.
void ExpectClean(const std::string& message)
{
    for (unsigned char c : message)
        EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(c) << " in: " << message;
}
}

TEST(JsonFile, ParsesDocumentsUpToTheDepthLimitAndValidText)
{
    // The limit itself is still allowed. The second text has the largest unsigned 64-bit value and
    // characters of two, three and four bytes; the third starts with a byte order mark, which is
    // accepted.
    const std::string accepted[] = {
        Nested(kMaxJsonDepth),
        R"({"name": "Grüße ✓ 𝄞", "x": 1.5e38, "n": -3, "big": 18446744073709551615})",
        "\xEF\xBB\xBF{\"bom\": true}",
    };
    for (const std::string& text : accepted)
    {
        json document;
        std::string error;
        EXPECT_TRUE(ParseJson(text, document, error)) << error;
        EXPECT_EQ(error, "");
    }
}

TEST(JsonFile, RefusesWithOneCleanLine)
{
    const std::string unterminated = "{\"a\": \"" + std::string(100000, 'x');
    // The message must not quote the whole unclosed string: it keeps 40 characters, the quote and
    // 39 x, then three dots.
    const std::string cut = "last read: '\"" + std::string(39, 'x') + "...'";
    // Byte positions count from 0 and point at the first byte of a bad sequence: {"a": 1} fills
    // bytes 0 to 7, so the NUL after it is byte 8. Texts with a NUL give their length, since a C
    // string would stop there. The repeated objects are also left open, yet depth is what gets
    // reported, so the limit is met before the end of the text.
    const std::pair<std::string, std::string> refused[] = {
        {Nested(kMaxJsonDepth + 1), "is nested deeper than 512 levels"},
        {"{\"a\": " + Nested(200000, '[', ']') + "}", "is nested deeper than 512 levels"},
        {Repeated("{\"a\": ", 100000), "is nested deeper than 512 levels"},
        // Saved as null, it would lose the value.
        {R"({"x": 1e400})", "number overflow parsing '1e400'"},
        {std::string("{\"a\": 1}\0{\"b\": 2}", 17), "holds a NUL byte at byte 8"},
        {std::string("{\"a\": \"x\0y\"}", 12), "holds a NUL byte at byte 8"},
        {"{\"name\": \"r\xFFoot\"}", "is not valid UTF-8 at byte 11"},
        {"{\"name\": \"\xC0\x80\"}", "is not valid UTF-8 at byte 10"},         // overlong
        {"{\"name\": \"\xED\xA0\x80\"}", "is not valid UTF-8 at byte 10"},     // surrogate
        {"{\"name\": \"\xE2\x82\"}", "is not valid UTF-8 at byte 10"},         // cut short
        {"\xFF\xFE{}", "is not valid UTF-8 at byte 0"},
        {unterminated, "invalid string: missing closing quote; " + cut},
        {"{\"a\": tru}", "syntax error while parsing value - invalid literal"},
        {"", "unexpected end of input"},
    };
    for (const auto& [text, message] : refused)
    {
        json document = "untouched";
        std::string error;
        EXPECT_FALSE(ParseJson(text, document, error)) << message;
        EXPECT_NE(error.find(message), std::string::npos) << error;
        EXPECT_LT(error.size(), 250u) << message;
        ExpectClean(error);
        EXPECT_EQ(document, "untouched");
    }
}

TEST(JsonFile, ReadFileNamesThePath)
{
    TempDirectory folder(true);
    folder.WriteFile("Levels/deep.lvl", Nested(100000));
    folder.WriteFile("Levels/good.lvl", R"({"a": [1, 2]})");
    json document;
    std::string error;
    EXPECT_EQ(ReadJsonFile("Levels\\deep.lvl", document, error), JsonReadResult::Invalid);
    EXPECT_EQ(error, "Levels\\deep.lvl : is nested deeper than 512 levels");
    EXPECT_EQ(ReadJsonFile("Levels\\good.lvl", document, error), JsonReadResult::Ok);
    EXPECT_EQ(document, json({{"a", {1, 2}}}));
}

TEST(JsonFile, ReadsReportEveryKindOfFailureAsOneLineWithoutThrowing)
{
    TempDirectory dir(true);
    dir.WriteFile("good.json", R"({"a": 1})");
    dir.WriteFile("broken.json", R"({"a": )");
    // In Latin-1 the accented e is the single byte E9, which in UTF-8 has to be followed by two
    // more; it stands at byte 10.
    dir.WriteFile("latin1.json", "{\"a\": \"caf\xe9\"}");
    dir.WriteFile("huge.json", R"({"a": 1e400})");
    dir.MakeFolder("folder.json");

    struct Case
    {
        const char* path;
        JsonReadResult result;
        const char* reason; // after "<path> : "
    };
    const Case cases[] = {
        {"good.json", JsonReadResult::Ok, ""},
        {"missing.json", JsonReadResult::Missing, "no such file"},
        {"folder.json", JsonReadResult::Unreadable, "is a folder"},
        {"broken.json", JsonReadResult::Invalid, "[json.exception.parse_error.101]"},
        {"latin1.json", JsonReadResult::Invalid, "is not valid UTF-8 at byte 10"},
        {"huge.json", JsonReadResult::Invalid, "number overflow"},
    };
    for (const Case& c : cases)
    {
        json document = "untouched";
        std::string error;
        EXPECT_EQ(ReadJsonFile(c.path, document, error), c.result) << c.path;
        if (c.result == JsonReadResult::Ok)
        {
            EXPECT_EQ(document, json({{"a", 1}}));
            continue;
        }
        EXPECT_EQ(document, "untouched") << c.path;
        // rfind with start 0 can match at the very beginning alone, so this is a prefix test.
        EXPECT_EQ(error.rfind(std::string(c.path) + " : ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
}

// A name is whatever a script or the editor gave it; writing it must never throw.
TEST(JsonFile, TextThatIsNotUtf8IsWrittenReplacedWithALinePerEntry)
{
    TempDirectory dir(true);
    json document;
    document["Objects"]["Obj_1"]["Name"] = kBad;
    document["Objects"]["Obj_2"]["Name"] = "fine";
    document["Tags"][kBad] = 3;
    document["List"] = json::array({"ok", kBad});

    testing::internal::CaptureStdout();
    std::string error;
    ASSERT_TRUE(WriteJsonFile("out.json", document, true, &error)) << error;
    const std::string out = testing::internal::GetCapturedStdout();

    // json::parse throws on strings that are not UTF-8, so getting past this line already shows
    // that the bad bytes are gone.
    const json written = json::parse(ReadText(dir.Path() / "out.json"));
    EXPECT_EQ(written["Objects"]["Obj_1"]["Name"], kReplaced);
    EXPECT_EQ(written["Objects"]["Obj_2"]["Name"], "fine");
    EXPECT_EQ(written["Tags"][kReplaced], 3);
    EXPECT_EQ(written["List"][1], kReplaced);
    // Two values and one key are bad, which makes three lines; Obj_2 adds none.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
    for (const std::string& entry : std::vector<std::string>{
             "out.json : \"/Objects/Obj_1/Name\" is not UTF-8", "out.json : \"/Tags/" + kReplaced + "\", a key, is not UTF-8",
          "out.json : \"/List/1\" is not UTF-8"})
        EXPECT_NE(out.find(entry), std::string::npos) << entry << "\n" << out;
    EXPECT_FALSE(fs::exists(dir.Path() / "out.json.tmp"));

    // A document that is all UTF-8 prints nothing and keeps its line end choice.
    testing::internal::CaptureStdout();
    EXPECT_EQ(DumpJson(json{{"a", 1}}, false, "x"), "{\n    \"a\": 1\n}");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(JsonFile, AFailedWriteGivesItsReasonAndLeavesNothing)
{
    TempDirectory dir(true);
    std::string error;
    // The folder named here does not exist and must not be created by the write; the reason is the
    // system's text, without the path.
    EXPECT_FALSE(WriteJsonFile("missing\\out.json", json::object(), false, &error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}
