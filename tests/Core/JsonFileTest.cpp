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
const std::string kBad = "Pl\xff" "ayer"; // not UTF-8
const std::string kReplaced = "Pl\xef\xbf\xbd" "ayer"; // U+FFFD in its place
}

TEST(JsonFile, ReadsReportEveryKindOfFailureAsOneLineWithoutThrowing)
{
    TempDirectory dir(true);
    dir.WriteFile("good.json", R"({"a": 1})");
    dir.WriteFile("broken.json", R"({"a": )");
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
        {"latin1.json", JsonReadResult::Invalid, "invalid string: ill-formed UTF-8 byte"},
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

    const json written = json::parse(ReadText(dir.Path() / "out.json"));
    EXPECT_EQ(written["Objects"]["Obj_1"]["Name"], kReplaced);
    EXPECT_EQ(written["Objects"]["Obj_2"]["Name"], "fine");
    EXPECT_EQ(written["Tags"][kReplaced], 3);
    EXPECT_EQ(written["List"][1], kReplaced);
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
    EXPECT_FALSE(WriteJsonFile("missing\\out.json", json::object(), false, &error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}
