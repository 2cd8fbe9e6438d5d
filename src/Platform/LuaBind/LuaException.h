#pragma once

#include <stdexcept>

namespace OrvaneEngine::LuaBind
{
// A Lua error seen from C++: an error raised by Lua code ("file:line: ...")
// or a C++ exception that a bound function threw and Lua passed on (its what()).
class LuaException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A Lua value of the wrong type for a C++ type ("Vec3 expected, got number").
class TypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
} // namespace OrvaneEngine::LuaBind
