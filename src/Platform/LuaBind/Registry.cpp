/*
 * Builds the Lua tables behind bound namespaces and classes, and supplies the __index and
 * __newindex handlers that search them when a script runs. Registration starts with OpenNamespace
 * or OpenClass, and the Set functions then fill the tables these return, each working inside
 * Protect with stack slots counted from 1. The handlers hold the same getters, methods and
 * properties tables as upvalues, so an entry added later is visible to handlers already installed.
 * Links stored in the methods and properties tables lead a look-up on to the base class.
 */
#include "Platform/LuaBind/Registry.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace OrvaneEngine::LuaBind::Detail
{
namespace
{
// As light userdata keys these cannot collide with member names, which are strings, so a parent
// link can sit inside a methods or properties table.
char kGettersKey; // only the address matters
char kMethodsKey; // only the address matters
char kPropertiesKey; // only the address matters
char kClassTableKey; // only the address matters
char kParentKey; // only the address matters

// Text of a key for an error message. A key that is not a string gives its type, so t[5] reports
// (number); lua_tostring would convert the number in place.
std::string KeyText(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TSTRING)
        return lua_tostring(L, index);
    return std::string("(") + luaL_typename(L, index) + ")";
}

// Namespace __index (upvalue: getters): read-only variables.
int NamespaceIndex(lua_State* L)
{
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    // On a miss the nil from lua_rawget is on top and becomes the result.
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TUSERDATA)
        return 1;
    // The getters table still holds the userdata after lua_settop pops it, so the pointer stays
    // valid.
    const auto* accessor = static_cast<const Accessor*>(lua_touserdata(L, -1));
    lua_settop(L, 2);
    accessor->get(L, accessor->data);
    return 1;
}

// Namespace __newindex (upvalue: getters): scripts add nothing to a namespace.
int NamespaceNewIndex(lua_State* L)
{
    // Lua calls this only for keys absent from the table itself; SetVariable keeps variables out
    // of it, so writes to them arrive here.
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL)
        throw ScriptError("'" + KeyText(L, 2) + "' is read-only");
    throw ScriptError("no writable variable '" + KeyText(L, 2) + "'");
}

// Instance __index (upvalues: methods, properties). Methods first, in one
// raw look-up; then fields; then the same up the base chain.
int InstanceIndex(lua_State* L)
{
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL)
        return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1)); // 3: methods
    lua_pushvalue(L, lua_upvalueindex(2)); // 4: properties
    // Slots 3 and 4 hold the tables of the class being searched. For a field x of base A read
    // through a derived B, B's methods and properties miss, both slots move to A's tables, A's
    // methods miss, and the next pass finds x in A's properties.
    for (;;)
    {
        lua_pushvalue(L, 2);
        if (lua_rawget(L, 4) == LUA_TUSERDATA)
        {
            const auto* accessor = static_cast<const Accessor*>(lua_touserdata(L, -1));
            lua_settop(L, 2);
            accessor->get(L, accessor->data);
            return 1;
        }
        lua_pop(L, 1);
        // OpenClass sets both parent links together, so testing the methods link is enough before
        // the properties link is followed.
        if (lua_rawgetp(L, 3, &kParentKey) != LUA_TTABLE)
            return 1; // nil
        lua_replace(L, 3);
        lua_rawgetp(L, 4, &kParentKey);
        lua_replace(L, 4);
        lua_pushvalue(L, 2);
        if (lua_rawget(L, 3) != LUA_TNIL)
            return 1;
        lua_pop(L, 1);
    }
}

// Instance __newindex (upvalue: properties).
int InstanceNewIndex(lua_State* L)
{
    // Searches properties tables only, so a name that is just a method ends at the error for no
    // writable variable. The setter expects the object at 1 and the new value at 3.
    lua_settop(L, 3);
    lua_pushvalue(L, lua_upvalueindex(1)); // 4
    for (;;)
    {
        lua_pushvalue(L, 2);
        if (lua_rawget(L, 4) == LUA_TUSERDATA)
        {
            const auto* accessor = static_cast<const Accessor*>(lua_touserdata(L, -1));
            // The nearest class with the name decides: a read-only field here hides a writable one
            // further up.
            if (!accessor->set)
                throw ScriptError("'" + KeyText(L, 2) + "' is read-only");
            if (IsConstInstance(L, 1))
                throw ScriptError("cannot write '" + KeyText(L, 2) + "' of a " + TypeNameAt(L, 1));
            lua_settop(L, 3);
            try
            {
                // An assignment has no argument numbers, so an ArgumentError from the setter is
                // turned into an error that names the field.
                accessor->set(L, accessor->data);
            }
            catch (const ArgumentError& e)
            {
                throw ScriptError("bad value for '" + KeyText(L, 2) + "' (" + e.what() + ")");
            }
            return 0;
        }
        lua_pop(L, 1);
        if (lua_rawgetp(L, 4, &kParentKey) != LUA_TTABLE)
            throw ScriptError("no writable variable '" + KeyText(L, 2) + "'");
        lua_replace(L, 4);
    }
}

// Pushes a new namespace table with its metatable.
void PushNamespaceTable(lua_State* L)
{
    lua_newtable(L);
    lua_newtable(L);
    lua_newtable(L); // getters
    // One getters table serves three users: PushGetters finds it under its key, and both handlers
    // keep it as an upvalue. The second closure consumes the last copy, leaving the metatable on
    // top.
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, &kGettersKey);
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, Entry<NamespaceIndex>, 1);
    lua_setfield(L, -3, "__index");
    lua_pushcclosure(L, Entry<NamespaceNewIndex>, 1);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
}

// Pushes the getters of the namespace table at index, giving a plain table
// a namespace metatable first.
void PushGetters(lua_State* L, int index)
{
    // index must be absolute, because values are pushed before it is used again.
    if (lua_getmetatable(L, index))
    {
        if (lua_rawgetp(L, -1, &kGettersKey) == LUA_TTABLE)
        {
            lua_remove(L, -2);
            return;
        }
        lua_pop(L, 2);
    }
    // A temporary namespace table lends its metatable, replacing one without getters; the
    // recursive call then finds the getters and ends.
    PushNamespaceTable(L);
    lua_getmetatable(L, -1);
    lua_setmetatable(L, index);
    lua_pop(L, 1);
    PushGetters(L, index);
}

// The bytes are copied into a userdata that lives as long as the closure, so the caller's data may
// go away. This suits trivially copyable values such as function and member pointers.
void PushClosure(lua_State* L, lua_CFunction fn, const void* data, std::size_t size)
{
    std::memcpy(lua_newuserdata(L, size), data, size);
    lua_pushcclosure(L, fn, 1);
}

// size must not exceed the 32 bytes of Accessor::data.
void PushAccessor(lua_State* L, AccessFn get, AccessFn set, const void* data, std::size_t size)
{
    auto* accessor = static_cast<Accessor*>(lua_newuserdata(L, sizeof(Accessor)));
    accessor->get = get;
    accessor->set = set;
    std::memcpy(accessor->data, data, size);
}

// Raw t[name] = nil for the table at index.
void Clear(lua_State* L, int index, const char* name)
{
    lua_pushnil(L);
    lua_setfield(L, index, name); // the internal tables have no metatable
}

// Names OpenClass sets itself in an instance metatable. A method bound as __gc, for example, goes
// into the methods table only, so collection still reaches CollectInstance.
bool IsOwnMetaField(const char* name)
{
    return !std::strcmp(name, "__index") || !std::strcmp(name, "__newindex") || !std::strcmp(name, "__gc") ||
           !std::strcmp(name, "__name");
}
} // namespace

LuaRef OpenNamespace(const LuaRef& parent, const char* name)
{
    LuaRef result;
    Protect(parent.State(), 0, [&](lua_State* L) {
        parent.Push(L); // 1
        lua_pushstring(L, name);
        if (lua_rawget(L, 1) == LUA_TTABLE)
        {
            PushGetters(L, 2); // make sure it can carry variables
            lua_pop(L, 1);
        }
        else
        {
            // Any value that is not a table is replaced under this name.
            lua_pop(L, 1);
            PushNamespaceTable(L);
            lua_pushstring(L, name);
            lua_pushvalue(L, -2);
            // Raw, because a parent that is itself a namespace refuses new names through
            // __newindex.
            lua_rawset(L, 1);
        }
        result = LuaRef::FromStack(L, 2);
    });
    return result;
}

ClassTables OpenClass(const LuaRef& parent, const char* name, ClassInfo& cls, const ClassInfo* base,
                      void* (*toBase)(void*))
{
    ClassTables tables;
    Protect(parent.State(), 0, [&](lua_State* L) {
        parent.Push(L); // 1
        // The address of cls is the registry key, so opening the class again extends its existing
        // tables. Both branches leave the same tables in slots 2 to 5.
        if (lua_rawgetp(L, LUA_REGISTRYINDEX, &cls) == LUA_TTABLE)
        {
            lua_rawgetp(L, 2, &kClassTableKey); // 3: registered before: reuse
            lua_rawgetp(L, 2, &kMethodsKey);    // 4
            lua_rawgetp(L, 2, &kPropertiesKey); // 5
        }
        else
        {
            lua_pop(L, 1);
            lua_newtable(L);        // 2: instance metatable
            PushNamespaceTable(L);  // 3: class table
            lua_newtable(L);        // 4: methods
            lua_newtable(L);        // 5: properties
            lua_pushvalue(L, 3);
            lua_rawsetp(L, 2, &kClassTableKey);
            lua_pushvalue(L, 4);
            lua_rawsetp(L, 2, &kMethodsKey);
            lua_pushvalue(L, 5);
            lua_rawsetp(L, 2, &kPropertiesKey);
            lua_pushvalue(L, 4);
            lua_pushvalue(L, 5);
            lua_pushcclosure(L, Entry<InstanceIndex>, 2);
            lua_setfield(L, 2, "__index");
            lua_pushvalue(L, 5);
            lua_pushcclosure(L, Entry<InstanceNewIndex>, 1);
            lua_setfield(L, 2, "__newindex");
            lua_pushcfunction(L, Entry<CollectInstance>);
            lua_setfield(L, 2, "__gc");
            lua_pushvalue(L, 2);
            lua_rawsetp(L, LUA_REGISTRYINDEX, &cls);
        }
        // Opening the class again under another name renames it here, while the same class table
        // goes into the parent under the new name too.
        cls.name = name;
        lua_pushstring(L, name);
        lua_setfield(L, 2, "__name");
        if (base)
        {
            // The base must be opened first in the same Lua state. Its tables are linked, not
            // copied, so methods and fields added to it later are found as well.
            if (lua_rawgetp(L, LUA_REGISTRYINDEX, base) != LUA_TTABLE) // 6
                throw std::logic_error("base class of '" + cls.name + "' is not registered");
            cls.base = base;
            cls.toBase = toBase;
            lua_rawgetp(L, 6, &kMethodsKey);
            lua_rawsetp(L, 4, &kParentKey);
            lua_rawgetp(L, 6, &kPropertiesKey);
            lua_rawsetp(L, 5, &kParentKey);
            // Operators live in the metatable itself: inherit the base's.
            lua_pushnil(L);
            // Lua looks for metamethods in the object's own metatable and does not follow the
            // parent links, hence the copying. An operator added to the base later is not
            // inherited.
            while (lua_next(L, 6))
            {
                // The type test comes first: it skips the address keys, and lua_tostring on a
                // numeric key would change it and confuse lua_next.
                if (lua_type(L, -2) == LUA_TSTRING && IsMetamethodName(lua_tostring(L, -2)) &&
                    !IsOwnMetaField(lua_tostring(L, -2)))
                {
                    lua_pushvalue(L, -2);
                    // An operator the class already has wins over the base's.
                    if (lua_rawget(L, 2) == LUA_TNIL)
                    {
                        // The stack is key, value, nil: -3 is the key and, once that is pushed,
                        // the value.
                        lua_pushvalue(L, -3);
                        lua_pushvalue(L, -3);
                        lua_rawset(L, 2);
                    }
                    lua_pop(L, 1);
                }
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        // Done last, so a missing base throws before the parent table is changed.
        lua_pushstring(L, name);
        lua_pushvalue(L, 3);
        lua_rawset(L, 1);
        tables.table = LuaRef::FromStack(L, 3);
        tables.meta = LuaRef::FromStack(L, 2);
    });
    return tables;
}

void SetFunction(const LuaRef& table, const char* name, lua_CFunction fn, const void* data, std::size_t size)
{
    Protect(table.State(), 0, [&](lua_State* L) {
        table.Push(L);
        lua_pushstring(L, name);
        PushClosure(L, fn, data, size);
        lua_rawset(L, 1);
        PushGetters(L, 1);
        Clear(L, 2, name);
    });
}

void SetVariable(const LuaRef& table, const char* name, AccessFn get, const void* data, std::size_t size)
{
    Protect(table.State(), 0, [&](lua_State* L) {
        table.Push(L);
        lua_pushstring(L, name);
        // Lua calls __index only for absent keys, so a function left under this name would hide
        // the variable.
        lua_pushnil(L);
        lua_rawset(L, 1);
        PushGetters(L, 1);
        PushAccessor(L, get, nullptr, data, size);
        lua_setfield(L, 2, name);
    });
}

void SetMethod(const LuaRef& meta, const char* name, lua_CFunction fn, const void* data, std::size_t size)
{
    Protect(meta.State(), 0, [&](lua_State* L) {
        meta.Push(L);
        lua_rawgetp(L, 1, &kMethodsKey);    // 2
        lua_rawgetp(L, 1, &kPropertiesKey); // 3
        PushClosure(L, fn, data, size);
        // One copy serves calls by name, the other goes into the metatable, where Lua looks for
        // operators.
        lua_pushvalue(L, -1);
        lua_setfield(L, 2, name);
        if (IsMetamethodName(name) && !IsOwnMetaField(name))
            lua_setfield(L, 1, name);
        // Methods are read first but writes search only properties, so a field left under this
        // name would be hidden from reads yet still take writes.
        Clear(L, 3, name);
    });
}

void SetProperty(const LuaRef& meta, const char* name, AccessFn get, AccessFn set, const void* data,
                 std::size_t size)
{
    Protect(meta.State(), 0, [&](lua_State* L) {
        meta.Push(L);
        lua_rawgetp(L, 1, &kMethodsKey);    // 2
        lua_rawgetp(L, 1, &kPropertiesKey); // 3
        PushAccessor(L, get, set, data, size);
        lua_setfield(L, 3, name);
        // An older method of this name would be found first and hide the field.
        Clear(L, 2, name);
    });
}

void SetConstructor(const LuaRef& table, lua_CFunction fn)
{
    Protect(table.State(), 0, [&](lua_State* L) {
        table.Push(L);
        // The table needs a metatable already, as one from OpenClass has. Lua passes the called
        // table as argument 1, so constructor arguments start at 2.
        lua_getmetatable(L, 1);
        lua_pushcfunction(L, fn);
        lua_setfield(L, 2, "__call");
    });
}
} // namespace OrvaneEngine::LuaBind::Detail
