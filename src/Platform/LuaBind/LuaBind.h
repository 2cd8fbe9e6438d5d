#pragma once

// Our binding layer over the Lua 5.3 C API: namespaces, classes with one
// base, constructors, functions, fields, read-only variables, element
// references into container classes, references to Lua values from C++,
// references to C++ objects that the engine expires, and a record of every
// registration made in a state.
#include "Platform/LuaBind/ExpiringRef.h"
#include "Platform/LuaBind/LuaException.h"
#include "Platform/LuaBind/LuaRef.h"
#include "Platform/LuaBind/Namespace.h"
#include "Platform/LuaBind/Record.h"
