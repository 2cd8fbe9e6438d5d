/*
 * Turns one script line into a variable's name, kind and default value. A caller tests the line
 * with EndsScan and IsDeclaration, splits it with Cut, passes the value text to Classify, and then
 * picks the To function that fits the kind. False and True need no conversion, as the kind is
 * already the value. Cut copies nothing, so the line's text must outlive the Declaration.
 */
#include "System/Script/ExposeDeclaration.h"

#include "Core/OutOfRange.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace OrvaneEngine::ExposeDeclaration
{
namespace
{
constexpr std::string_view kMarker = "--[[Public]]";

bool IsWordCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Where word, which starts with a word character, stands after a word boundary; npos when
// nowhere.
std::size_t FindWord(std::string_view line, std::string_view word, std::size_t from = 0)
{
    // Each retry moves on by one character, so a hit inside a longer word does not hide a later
    // one. Only the left side is tested: "functional" counts as "function", "myfunction" does not.
    for (std::size_t at = line.find(word, from); at != std::string_view::npos; at = line.find(word, at + 1))
        if (at == 0 || !IsWordCharacter(line[at - 1]))
            return at;
    return std::string_view::npos;
}

bool HasWord(std::string_view line, std::string_view word)
{
    return FindWord(line, word) != std::string_view::npos;
}

// The standard library's substring rule, with our own text for a start beyond the end.
std::string_view Part(std::string_view text, std::size_t start, std::size_t length)
{
    // A start equal to the size passes and gives an empty view; a length past the end is cut short
    // by substr.
    if (start > text.size())
        ThrowBadStringPosition();
    return text.substr(start, length);
}

// The marker words a value text may hold, each with the kind it gives.
constexpr std::array<std::pair<std::string_view, Kind>, 8> kWords = {{{"false", Kind::False},
                                                                      {"true", Kind::True},
                                                                      {"GameObject", Kind::GameObject},
                                                                      {"Material", Kind::Material},
                                                                      {"Mesh", Kind::Model},
                                                                      {"Font", Kind::Font},
                                                                      {"Sound", Kind::Audio},
                                                                      {"Texture", Kind::Texture}}};

// "Math", one character that is not a line end, then "Vec3", at.
bool IsVector3At(std::string_view text, std::size_t at)
{
    // Nine is 4 + 1 + 4 characters. The size test comes first so that the later reads stay inside
    // the text; at must not exceed the size.
    if (text.size() - at < 9 || text.compare(at, 4, "Math") != 0 || text.compare(at + 5, 4, "Vec3") != 0)
        return false;
    return text[at + 4] != '\n' && text[at + 4] != '\r';
}
}

bool EndsScan(std::string_view line)
{
    return HasWord(line, "function");
}

bool IsDeclaration(std::string_view line)
{
    return line.find(kMarker) != std::string_view::npos;
}

// Positions count from the start of the line, so the marker must stand there; Cut itself does not
// check for it.
Declaration Cut(std::string_view line)
{
    // In "--[[Public]] speed = 2.5" the marker takes 12 characters, first is 12 and second is 18,
    // so the name is the 5 characters from 13.
    const std::size_t first = line.find(' ', kMarker.size());
    const std::size_t second = line.find(' ', kMarker.size() + 1);
    // This covers first too: its search starts one place earlier, so it finds a space whenever
    // second does.
    if (second == std::string_view::npos)
        ThrowBadStringPosition();
    Declaration declaration;
    declaration.name = Part(line, first + 1, second - first - 1);
    std::string_view rest = line.substr(second);
    // The search begins after the name. Without '=' the whole remainder becomes the value text.
    const std::size_t equals = rest.find('=');
    if (equals != std::string_view::npos)
        rest.remove_prefix(equals + 1);
    const std::size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos)
        ThrowBadStringPosition();
    declaration.value = rest.substr(start);
    return declaration;
}

Kind Classify(std::string_view value)
{
    // The quote is tested before the scan, so words and dots inside a string cannot change its
    // kind.
    if (!value.empty() && value.front() == '"')
        return Kind::String;
    // One pass notes every test that finds something; the first of them in order decides.
    // Bits: 0 the vector, 1 the dot, 2 + i the word i.
    unsigned found = 0;
    for (std::size_t at = 0; at < value.size(); ++at)
    {
        const char c = value[at];
        if (c == '.')
        {
            // A dot counts only behind a word character, as in "1.5". "Math.Vec3(1, 2, 3)" sets
            // this bit as well, which is why the vector bit is asked first below.
            if (at > 0 && IsWordCharacter(value[at - 1]))
                found |= 2u;
            continue;
        }
        if (at > 0 && IsWordCharacter(value[at - 1]))
            continue; // no word starts here
        if (IsVector3At(value, at))
            found |= 1u;
        // compare clips at the end of the text, so a word cut short there does not match. A longer
        // word with the same beginning does: "Meshes" gives Model.
        for (std::size_t i = 0; i < kWords.size(); ++i)
            if (value.compare(at, kWords[i].first.size(), kWords[i].first) == 0)
                found |= 4u << i;
    }
    if (found & 1u)
        return Kind::Vector3;
    if (found & 2u)
        return Kind::Float;
    // The order of kWords decides between several words, not their place in the text: "true or
    // false" gives False.
    for (std::size_t i = 0; i < kWords.size(); ++i)
        if (found & (4u << i))
            return kWords[i].second;
    return Kind::Integer;
}

std::string ToText(std::string_view value)
{
    // Takes what lies between the first character and the last quote: for "abc" in quotes last is
    // 4, giving 3 characters. Quotes in between stay. When the opening quote is the only one, the
    // rest of the text is taken.
    const std::size_t last = value.rfind('"');
    return std::string(last == 0 ? value.substr(1) : value.substr(1, last - 1));
}

float ToFloat(std::string_view value)
{
    // strtof needs a terminated string, which a view does not promise.
    const std::string text(value);
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it, so an old ERANGE would otherwise
    // be taken for this call's.
    errno = 0;
    const float number = std::strtof(text.c_str(), &end);
    // An unmoved end means no number was read. Text after a number is ignored: "2.5 -- speed"
    // gives 2.5.
    if (end == text.c_str())
        throw std::invalid_argument("invalid stof argument");
    if (errno == ERANGE)
        throw std::out_of_range("stof argument out of range");
    return number;
}

int ToInteger(std::string_view value)
{
    const std::string text(value);
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str())
        throw std::invalid_argument("invalid stoi argument");
    // long may be wider than int, so 3000000000 can convert without ERANGE and is caught by the
    // int limits.
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX)
        throw std::out_of_range("stoi argument out of range");
    return static_cast<int>(number);
}

Vec3 ToVector3(std::string_view value)
{
    const std::size_t open = value.find('(');
    const std::size_t firstComma = value.find(',');
    const std::size_t lastComma = value.rfind(',');
    const std::size_t close = value.rfind(')');
    // Positions that are not there wrap around, as the library's arithmetic does.
    const float x = ToFloat(Part(value, open + 1, firstComma - open - 1));
    const float y = ToFloat(Part(value, firstComma + 1, lastComma - firstComma - 1));
    // Without a ')' the length wraps to a huge number and the part runs to the end of the text.
    const float z = ToFloat(Part(value, lastComma + 1, close - lastComma - 1));
    return Vec3(x, y, z);
}
}
