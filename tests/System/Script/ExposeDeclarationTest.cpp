// The declaration scan's own matching against the regular expressions of the declaration
// format, and the cutting of declaration lines.
#include "System/Script/ExposeDeclaration.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace OrvaneEngine;
namespace Scan = OrvaneEngine::ExposeDeclaration;

namespace
{
using Kind = Scan::Kind;

// The format's own patterns, searched anywhere in a line.
struct Patterns
{
    // The boundary is tested in front only: "functions" matches, while "xfunction", "_function"
    // and "9function" do not, since a word character comes before the f. The trailing group can
    // match nothing, so it does not change the outcome of a search.
    std::regex function{R"(\b(function)([^ ])*)"};
    std::regex marker{R"(\-\-\[\[\b(Public)\]\])"};
    // Kept in order, because the first pattern found decides the kind.
    std::vector<std::pair<std::regex, Kind>> kinds;

    Patterns()
    {
        // The unescaped dot in the first pattern accepts "Math_Vec3" and "Math Vec3" but not
        // "Math\rVec3", as a dot does not match a line terminator. The Float pattern needs a word
        // character before its dot, so "2.5" matches and a leading ".5" does not. Being second, it
        // also claims "GameObject.x" before the GameObject pattern is tried.
        const std::pair<const char*, Kind> table[] = {
            {R"(\b(Math.Vec3)([^ ])*)", Kind::Vector3}, {R"(\b(\.)([^ ])*)", Kind::Float},
            {R"(\b(false)([^])*)", Kind::False},        {R"(\b(true)([^])*)", Kind::True},
            {R"(\b(GameObject)[^]*)", Kind::GameObject}, {R"(\b(Material)[^]*)", Kind::Material},
            {R"(\b(Mesh)[^]*)", Kind::Model},           {R"(\b(Font)[^]*)", Kind::Font},
            {R"(\b(Sound)[^]*)", Kind::Audio},          {R"(\b(Texture)[^]*)", Kind::Texture}};
        for (const auto& [pattern, kind] : table)
            kinds.emplace_back(std::regex(pattern), kind);
    }

    Kind Classify(const std::string& value) const
    {
        // The quote is checked before the patterns, so quoted text containing "true" is still a
        // String. The empty test must come first, since front() needs a character.
        if (!value.empty() && value.front() == '"')
            return Kind::String;
        for (const auto& [pattern, kind] : kinds)
            if (std::regex_search(value, pattern))
                return kind;
        // Whatever matches nothing, including an empty value, counts as an Integer.
        return Kind::Integer;
    }
};

// Pieces that sit on and around every boundary the patterns test.
const std::array<const char*, 44> kPieces = {
    "function", "Function", "functions", "xfunction", "_function", "9function", "--[[Public]]", "--[[public]]",
    "--[[ Public]]", "-[[Public]]", "Math", "Vec3", "Math.Vec3", "Math_Vec3", "Math Vec3", "Math\rVec3", "xMath.Vec3",
    ".", "..", "false", "true", "untrue", "GameObject", "Material", "Mesh", "MeshRenderer", "Font", "Sound",
    "Texture", "\"", "=", " ", "(", ")", ",", "1", "2.5", "-", "x", "_", "\xc3\xa9", "\t", "--", "\r"};

// Pieces are joined without separators so that they form new boundaries: "-" followed by
// "-[[Public]]" completes a marker, and "x" before "true" hides the word.
std::string RandomLine(std::mt19937& random)
{
    std::uniform_int_distribution<std::size_t> count(1, 8);
    // The upper bound is inclusive, hence the - 1.
    std::uniform_int_distribution<std::size_t> piece(0, kPieces.size() - 1);
    std::string line;
    for (std::size_t n = count(random); n > 0; --n)
        line += kPieces[piece(random)];
    return line;
}
}

TEST(ExposeDeclarationScan, AgreesWithTheFormatsRegularExpressions)
{
    // Built once outside the loop, since compiling a std::regex is far dearer than searching with
    // it.
    const Patterns patterns;
    std::mt19937 random(20240526);
    for (int i = 0; i < 20000; ++i)
    {
        const std::string line = RandomLine(random);
        // Prints the line with its quotes and control characters escaped, so a failing case can be
        // copied.
        SCOPED_TRACE(testing::PrintToString(line));
        ASSERT_EQ(Scan::EndsScan(line), std::regex_search(line, patterns.function));
        ASSERT_EQ(Scan::IsDeclaration(line), std::regex_search(line, patterns.marker));
        ASSERT_EQ(Scan::Classify(line), patterns.Classify(line));
    }
}

TEST(ExposeDeclarationScan, CutsAtFixedPlaces)
{
    const struct
    {
        const char* line;
        const char* name;
        const char* value;
    } cases[] = {
        {"--[[Public]] speed = 5", "speed", "5"},
        {"--[[Public]] speed 5", "speed", "5"},           // no '=': nothing is cut off
        {"--[[Public]] speed =    5 = 6", "speed", "5 = 6"}, // only the first '=' goes
        {"--[[Public]]  = 5", "", "5"},                   // two spaces: an empty name
        {"--[[Public]] a b = 1", "a", "1"},               // the name ends at a space
        {"--[[Public]]x = 5", "= 5", "5"},                // no space after the marker: a name of what follows
        {"  --[[Public]] speed = 5", "speed = 5", "5"}, // the marker is taken to start the line
    };
    for (const auto& c : cases)
    {
        // The marker is 12 characters long, so in a well-formed line a space sits at index 12 and
        // the name starts at 13. Two leading spaces shift everything, and the name comes out as
        // "speed = 5" instead of its first word.
        const Scan::Declaration declaration = Scan::Cut(c.line);
        EXPECT_EQ(declaration.name, c.name) << c.line;
        EXPECT_EQ(declaration.value, c.value) << c.line;
    }
    for (const char* line : {"--[[Public]] speed=5", "--[[Public]] speed = ", "--[[Public]] speed =", "--[[Public]]",
                             "--[[Public]] speed"})
    {
        // Written out instead of EXPECT_THROW because the message is checked as well as the type.
        try
        {
            Scan::Cut(line);
            // Reached only when Cut returns, which means a line without a usable value was
            // accepted.
            ADD_FAILURE() << line << " was cut";
        }
        catch (const std::out_of_range& e)
        {
            EXPECT_STREQ(e.what(), "invalid string position") << line;
        }
    }
}
