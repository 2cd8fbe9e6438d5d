#pragma once

#include <lua.hpp>

#include <cstddef>

#include "Platform/LuaBind/ClassInfo.h"
#include "Platform/LuaBind/LuaRef.h"
#include "Platform/LuaBind/Thunks.h"

// The tables behind namespaces and classes, built with raw access inside
// protected calls. A namespace (or class) table keeps its read-only variables
// in a getters table of its metatable. A class has an instance metatable
// (registered under its ClassInfo) holding a methods table and a properties
// table, each linked to the base class's.
namespace OrvaneEngine::LuaBind::Detail
{
// A field or variable: its accessors and the C++ pointer they use.
struct Accessor
{
    AccessFn get;
    AccessFn set; // null: read-only
    unsigned char data[32]; // read with memcpy: userdata is only 8-aligned
};

inline bool IsMetamethodName(const char* name)
{
    return name[0] == '_' && name[1] == '_';
}

LuaRef OpenNamespace(const LuaRef& parent, const char* name);

struct ClassTables
{
    LuaRef table; // the class table seen by scripts
    LuaRef meta;  // the instance metatable
};

ClassTables OpenClass(const LuaRef& parent, const char* name, ClassInfo& cls, const ClassInfo* base,
                      void* (*toBase)(void*));

// data (size bytes) becomes the closure's first upvalue.
void SetFunction(const LuaRef& table, const char* name, lua_CFunction fn, const void* data, std::size_t size);
void SetVariable(const LuaRef& table, const char* name, AccessFn get, const void* data, std::size_t size);
void SetMethod(const LuaRef& meta, const char* name, lua_CFunction fn, const void* data, std::size_t size);
void SetProperty(const LuaRef& meta, const char* name, AccessFn get, AccessFn set, const void* data,
                 std::size_t size);
void SetConstructor(const LuaRef& table, lua_CFunction fn);
} // namespace OrvaneEngine::LuaBind::Detail
