/*
 * Stores the registration entries of a Lua state and words their types and kinds as text. The list
 * is a C++ vector living inside a registry userdata, so each state has its own and closing the
 * state destroys it. AddRecord creates the list on first use and appends in registration order,
 * without merging duplicates; RegistrationRecord only reads it and never creates one.
 */
#include "Platform/LuaBind/Record.h"

#include <lua.hpp>

#include <new>

#include "Platform/LuaBind/ClassInfo.h"
#include "Platform/LuaBind/Invoke.h"

namespace OrvaneEngine::LuaBind
{
namespace
{
char kRecordKey; // only the address matters

using Entries = std::vector<RecordEntry>;

int DestroyEntries(lua_State* L)
{
    static_cast<Entries*>(lua_touserdata(L, 1))->~Entries();
    return 0;
}

// The state's record, kept in a userdata of the registry that the state's close destroys;
// null when none was made and create is false.
Entries* Find(lua_State* L, bool create)
{
    Entries* entries = nullptr;
    Detail::Protect(L, 0, [&](lua_State* S) {
        if (lua_rawgetp(S, LUA_REGISTRYINDEX, &kRecordKey) == LUA_TUSERDATA)
        {
            entries = static_cast<Entries*>(lua_touserdata(S, -1));
            // The userdata left on the stack goes with the protected frame, while the pointer
            // stays good because the registry holds the block.
            return;
        }
        if (!create)
            return;
        void* block = lua_newuserdata(S, sizeof(Entries));
        lua_createtable(S, 0, 1);
        lua_pushcfunction(S, DestroyEntries);
        lua_setfield(S, -2, "__gc");
        // Constructed only once the finaliser is in place and nothing else can fail.
        entries = new (block) Entries();
        lua_setmetatable(S, -2);
        lua_rawsetp(S, LUA_REGISTRYINDEX, &kRecordKey);
    });
    return entries;
}
} // namespace

std::string ScriptType::Name(bool parameter) const
{
    switch (kind)
    {
    case Kind::Nothing:
        return "nothing";
    case Kind::Boolean:
        return "boolean";
    case Kind::Integer:
        return "integer";
    case Kind::Number:
        return "number";
    case Kind::String:
        return nullable ? "string or nil" : "string";
    case Kind::LuaValue:
        return "any";
    case Kind::Object:
        break;
    }
    // For a class named Vec3, a reference without readOnly gives "modifiable Vec3" as a parameter
    // and "Vec3" as a result; with readOnly it gives "Vec3" and "read-only Vec3".
    std::string text = cls ? cls->name : "?";
    if (parameter && reference && !readOnly)
        text = "modifiable " + text;
    else if (!parameter && reference && readOnly)
        text = "read-only " + text;
    if (nullable)
        text += " or nil";
    return text;
}

const char* KindName(EntryKind kind)
{
    switch (kind)
    {
    case EntryKind::Namespace:
        return "namespace";
    case EntryKind::Class:
        return "class";
    case EntryKind::Constructor:
        return "constructor";
    case EntryKind::Function:
        return "function";
    case EntryKind::Constant:
        return "constant";
    case EntryKind::Method:
        return "method";
    case EntryKind::Operator:
        return "operator";
    case EntryKind::Property:
        return "property";
    }
    return "?";
}

std::string RecordEntry::FullName() const
{
    return owner.empty() ? name : owner + "." + name;
}

// The result refers to the live list: a later AddRecord may reallocate it and leave pointers to
// its elements dangling, and closing the state ends it.
const std::vector<RecordEntry>& RegistrationRecord(lua_State* L)
{
    static const Entries none;
    const Entries* entries = Find(L, false);
    return entries ? *entries : none;
}

void Detail::AddRecord(lua_State* L, RecordEntry entry)
{
    Find(L, true)->push_back(std::move(entry));
}
} // namespace OrvaneEngine::LuaBind
