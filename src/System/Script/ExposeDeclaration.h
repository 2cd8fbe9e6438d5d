#pragma once

#include "System/Math/Vec3.h"

#include <string>
#include <string_view>

namespace OrvaneEngine
{
// The lines of a script that declare exposed variables: "--[[Public]] name = value". The
// tests below are word searches anywhere in a line, word characters being A-Z, a-z, 0-9
// and '_'; they match by hand what the regular expressions of the declaration format find,
// as the scan runs over every script a level starts.
namespace ExposeDeclaration
{
// The kinds, in the order their tests are tried on a value text.
enum class Kind
{
    String,   // it starts with a double quote
    Vector3,  // "Math" + any character + "Vec3" after a word boundary
    Float,    // a dot right after a word character
    False,    // "false" after a word boundary
    True,     // "true"
    GameObject,
    Material,
    Model,    // "Mesh"
    Font,
    Audio,    // "Sound"
    Texture,
    Integer   // none of the above
};

struct Declaration
{
    std::string_view name;
    std::string_view value; // the value text, to the end of the line
};

// The word "function" after a word boundary: the scan stops at this line.
bool EndsScan(std::string_view line);
// The marker "--[[Public]]" anywhere in the line.
bool IsDeclaration(std::string_view line);
// Cuts a declaration line at fixed places: the marker and one space, the name up to the next
// space, then the text after the first '=' without its leading spaces. A line without a
// space after the name, or with an empty value text, throws std::out_of_range "invalid
// string position".
Declaration Cut(std::string_view line);
Kind Classify(std::string_view value);

// The default a value text gives. Conversions read the start of the text as the standard
// library's do (leading white space skipped) and throw std::invalid_argument "invalid stof
// argument" / "invalid stoi argument" or std::out_of_range "stof argument out of range" /
// "stoi argument out of range".
std::string ToText(std::string_view value);
float ToFloat(std::string_view value);
int ToInteger(std::string_view value);
// The three numbers between the first '(' and the last ')', split at the first and the last ','.
Vec3 ToVector3(std::string_view value);
}
}
