#pragma once

// Our binding layer over the Lua 5.3 C API: namespaces, classes with one
// base, constructors, functions, fields, read-only variables, references
// to Lua values from C++ and references to C++ objects that the engine expires.
#include "Platform/LuaBind/ExpiringRef.h"
#include "Platform/LuaBind/LuaException.h"
#include "Platform/LuaBind/LuaRef.h"
#include "Platform/LuaBind/Namespace.h"
