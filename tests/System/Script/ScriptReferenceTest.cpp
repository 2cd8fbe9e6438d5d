/*
 * Renders the script API reference from the bindings a new Lua state registers and checks the text
 * in two tests. One compares it with docs/ScriptAPI.md, the other looks for particular headings
 * and table rows. Each test builds the text anew through FreshReference, so they share no Lua
 * state and can run in either order.
 */
#include "System/Script/ScriptManager.h"
#include "System/Script/ScriptReference.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace OrvaneTest
{
namespace
{
const std::filesystem::path kReference = std::filesystem::path(ORVANE_SOURCE_DIR) / "docs" / "ScriptAPI.md";

std::string FreshReference()
{
    // luaL_newstate opens no standard library, so the script bindings are all that this function
    // puts into the state.
    lua_State* L = luaL_newstate();
    OrvaneEngine::ScriptManager::RegisterScriptBindings(L);
    std::string text = OrvaneEngine::ScriptReference(OrvaneEngine::LuaBind::RegistrationRecord(L));
    // The text is a separate string by now and outlives the state.
    lua_close(L);
    return text;
}

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary here and in the write below, so line endings are compared byte for byte. A file that
    // cannot be opened reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
}

// The checked-in reference is what a fresh state registers; ORVANE_WRITE_SCRIPT_API=1 makes
// the test write it instead (a developer's step after changing the interface).
TEST(ScriptReference, MatchesTheInterface)
{
    const std::string fresh = FreshReference();
    const char* write = std::getenv("ORVANE_WRITE_SCRIPT_API");
    // The null test comes first because a std::string cannot be built from null. Values other than
    // "1" leave the file alone.
    if (write && std::string(write) == "1")
    {
        std::filesystem::create_directories(kReference.parent_path());
        // The temporary stream closes at the end of this statement, so the read below sees the
        // whole text.
        std::ofstream(kReference, std::ios::binary) << fresh;
    }
    EXPECT_EQ(ReadFile(kReference), fresh) << kReference << " differs from the interface; run this test with "
                                              "ORVANE_WRITE_SCRIPT_API=1 to rewrite it";
}

TEST(ScriptReference, ListsEachNameOnceWhereItWasFirstRegistered)
{
    const std::string text = FreshReference();
    const auto count = [&](const std::string& needle) {
        std::size_t n = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
            ++n;
        return n;
    };
    // The newlines on both sides make this match a whole heading line, not a mention inside a row
    // or a longer name.
    EXPECT_EQ(count("\n## `Transform`\n"), 1u) << "registered twice, listed once";
    EXPECT_EQ(count("| `GetTexture` | function |"), 1u) << "Resource.GetTexture is registered twice";
    EXPECT_EQ(count("| `PlayAtFrame` |"), 1u) << "Animation.PlayAtFrame is registered twice";
    EXPECT_LT(text.find("\n## `GameObject`\n"), text.find("\n## `Math`\n"));
    EXPECT_LT(text.find("\n## `Math.Vec2`\n"), text.find("\n## `Math.Point`\n"));
    EXPECT_NE(text.find("Class, base `Component`.\n"), std::string::npos);
    EXPECT_NE(text.find("| `PI` | constant |  | number | = 3.1415927, read-only |"), std::string::npos);
    EXPECT_NE(text.find("| `Math.Vec3` | constructor | `(number, number, number)` |  |  |"), std::string::npos);
    EXPECT_NE(text.find("| `GetTexture` | function | `(string)` | read-only TextureResource or nil |  |"),
              std::string::npos);
    EXPECT_NE(text.find("Class, base none; its table is also a namespace.\n"), std::string::npos);
}
}
