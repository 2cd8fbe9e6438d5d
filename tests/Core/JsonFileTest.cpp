#include "Core/JsonFile.h"

#include "Support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

using namespace OrvaneEngine;

namespace
{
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
    const std::string cut = "last read: '\"" + std::string(39, 'x') + "...'";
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
    OrvaneTest::TempDirectory folder(true);
    folder.WriteFile("Levels/deep.lvl", Nested(100000));
    folder.WriteFile("Levels/good.lvl", R"({"a": [1, 2]})");
    json document;
    std::string error;
    EXPECT_EQ(ReadJsonFile("Levels\\deep.lvl", document, error), JsonReadResult::Invalid);
    EXPECT_EQ(error, "Levels\\deep.lvl : is nested deeper than 512 levels");
    EXPECT_EQ(ReadJsonFile("Levels\\missing.lvl", document, error), JsonReadResult::Missing);
    EXPECT_EQ(error, "cannot open Levels\\missing.lvl");
    folder.MakeFolder("Levels/folder.lvl");
    EXPECT_EQ(ReadJsonFile("Levels\\folder.lvl", document, error), JsonReadResult::Invalid);
    EXPECT_EQ(error, "cannot read Levels\\folder.lvl");
    EXPECT_EQ(ReadJsonFile("Levels\\good.lvl", document, error), JsonReadResult::Ok);
    EXPECT_EQ(document, json({{"a", {1, 2}}}));
}
