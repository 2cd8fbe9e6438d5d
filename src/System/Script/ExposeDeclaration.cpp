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
    for (std::size_t at = line.find(word, from); at != std::string_view::npos; at = line.find(word, at + 1))
        if (at == 0 || !IsWordCharacter(line[at - 1]))
            return at;
    return std::string_view::npos;
}

bool HasWord(std::string_view line, std::string_view word)
{
    return FindWord(line, word) != std::string_view::npos;
}

// "Math", one character that is not a line end, "Vec3".
bool HasVector3(std::string_view line)
{
    for (std::size_t at = FindWord(line, "Math"); at != std::string_view::npos; at = FindWord(line, "Math", at + 1))
    {
        if (line.size() - at < 9)
            return false;
        const char between = line[at + 4];
        if (between != '\n' && between != '\r' && line.substr(at + 5, 4) == "Vec3")
            return true;
    }
    return false;
}

// A dot right after a word character.
bool HasWordDot(std::string_view line)
{
    for (std::size_t at = line.find('.', 1); at != std::string_view::npos; at = line.find('.', at + 1))
        if (IsWordCharacter(line[at - 1]))
            return true;
    return false;
}

// The standard library's substring rule, with our own text for a start beyond the end.
std::string_view Part(std::string_view text, std::size_t start, std::size_t length)
{
    if (start > text.size())
        ThrowBadStringPosition();
    return text.substr(start, length);
}

// The words of the tests after the vector and number tests, in their order.
constexpr std::array<std::pair<std::string_view, Kind>, 8> kWordTests = {{{"false", Kind::False},
                                                                          {"true", Kind::True},
                                                                          {"GameObject", Kind::GameObject},
                                                                          {"Material", Kind::Material},
                                                                          {"Mesh", Kind::Model},
                                                                          {"Font", Kind::Font},
                                                                          {"Sound", Kind::Audio},
                                                                          {"Texture", Kind::Texture}}};
}

bool EndsScan(std::string_view line)
{
    return HasWord(line, "function");
}

bool IsDeclaration(std::string_view line)
{
    return line.find(kMarker) != std::string_view::npos;
}

Declaration Cut(std::string_view line)
{
    const std::size_t first = line.find(' ', kMarker.size());
    const std::size_t second = line.find(' ', kMarker.size() + 1);
    if (second == std::string_view::npos)
        ThrowBadStringPosition();
    Declaration declaration;
    declaration.name = Part(line, first + 1, second - first - 1);
    std::string_view rest = line.substr(second);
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
    if (!value.empty() && value.front() == '"')
        return Kind::String;
    if (HasVector3(value))
        return Kind::Vector3;
    if (HasWordDot(value))
        return Kind::Float;
    for (const auto& [word, kind] : kWordTests)
        if (HasWord(value, word))
            return kind;
    return Kind::Integer;
}

std::string ToText(std::string_view value)
{
    const std::size_t last = value.rfind('"');
    return std::string(last == 0 ? value.substr(1) : value.substr(1, last - 1));
}

float ToFloat(std::string_view value)
{
    const std::string text(value);
    char* end = nullptr;
    errno = 0;
    const float number = std::strtof(text.c_str(), &end);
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
    const float z = ToFloat(Part(value, lastComma + 1, close - lastComma - 1));
    return Vec3(x, y, z);
}
}
