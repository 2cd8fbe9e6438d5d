#pragma once

#include <lua.hpp>

#include <cstddef>
#include <string>

#include "Platform/LuaBind/ClassInfo.h"

namespace OrvaneEngine::LuaBind::Detail
{
// The head of every userdata that holds a bound object. A Lua-owned copy
// lives in the same block, after the head; a reference points elsewhere.
struct Instance
{
    void* object;
    void (*destroy)(void*); // set once a Lua-owned copy is constructed
    bool isConst;
    bool expired; // a reference the engine has withdrawn (ExpiringRef)
};

// What a C++ parameter accepts.
enum class Access
{
    Value,        // an object, const or not
    Mutable,      // a non-const object
    ConstPointer, // nil (null) or an object, const or not
    Pointer,      // nil (null) or a non-const object
};

// Pushes a new userdata of class cls with room for an object of the given
// size and alignment, not yet constructed; the caller constructs it at
// ->object and then sets ->destroy. Throws when cls is not registered.
Instance* NewInstance(lua_State* L, const ClassInfo& cls, std::size_t size, std::size_t align);

// Pushes a non-owning reference to object (nil when null).
void PushReference(lua_State* L, const ClassInfo& cls, const void* object, bool isConst);

// The object at index seen as a `want` (through the base chain), or null for
// nil when access allows it. Throws ArgumentError otherwise.
void* ToObject(lua_State* L, int index, const ClassInfo& want, Access access);

// True when the value at index is an instance of want or of a class derived
// from it.
bool IsInstance(lua_State* L, int index, const ClassInfo& want);

// "number", "Vec3", "const Vec3": the type as error messages name it.
std::string TypeNameAt(lua_State* L, int index);

// Throws ArgumentError "<what> expected, got <type at index>".
[[noreturn]] void Expected(lua_State* L, int index, const std::string& what);

template <class T>
void Destroy(void* object)
{
    static_cast<T*>(object)->~T();
}

// Pushes a Lua-owned copy (or moved value) of a registered class.
template <class T, class V>
void PushCopy(lua_State* L, V&& value)
{
    Instance* instance = NewInstance(L, ClassOf<T>(), sizeof(T), alignof(T));
    new (instance->object) T(static_cast<V&&>(value));
    instance->destroy = &Destroy<T>;
}

// True for a read-only reference.
bool IsConstInstance(lua_State* L, int index);

// __gc of every bound class: destroys a Lua-owned copy. It touches nothing
// but the object, so it may run on any thread that runs the collector.
int CollectInstance(lua_State* L);
} // namespace OrvaneEngine::LuaBind::Detail
