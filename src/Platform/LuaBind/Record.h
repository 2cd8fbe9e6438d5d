#pragma once

#include <string>
#include <vector>

struct lua_State;

namespace OrvaneEngine::LuaBind
{
struct ClassInfo;

// A parameter or result type as a script sees it.
struct ScriptType
{
    enum class Kind
    {
        Nothing,  // no result
        Boolean,
        Integer,
        Number,
        String,
        LuaValue, // any Lua value, held as it is
        Object,   // an instance of a bound class
    };

    Kind kind = Kind::Nothing;
    const ClassInfo* cls = nullptr; // Object only
    // A result: a reference to the engine's own object (not a copy). A parameter: the
    // function keeps or changes the object it is given, so it takes no copy.
    bool reference = false;
    // A result: the reference refuses writes. A parameter: a read-only reference is accepted.
    bool readOnly = false;
    bool nullable = false; // nil crosses as a null pointer

    // "number", "Vec3", "read-only TextureResource or nil", "modifiable Material".
    std::string Name(bool parameter) const;
};

enum class EntryKind
{
    Namespace,
    Class,
    Constructor,
    Function, // of a namespace (or a class table opened as one)
    Constant, // a read-only variable of a namespace
    Method,
    Operator, // a method under a metamethod name
    Property, // a data member
};

const char* KindName(EntryKind kind);

// One registration, as it was made.
struct RecordEntry
{
    EntryKind kind = EntryKind::Namespace;
    // The full name of the namespace or class the entry is made in ("" for the global
    // table, "Math.Vec2"); for a namespace or class, that of its parent.
    std::string owner;
    std::string name;
    const ClassInfo* base = nullptr;       // Class
    std::vector<ScriptType> parameters;    // Constructor, Function, Method, Operator
    ScriptType result;                     // the value of a Property or Constant too
    bool isConst = false;                  // Method, Operator: works on a read-only
                                           // reference; Property: read-only
    std::string value;                     // Constant: its value at registration

    // owner + "." + name, or name alone for the global table.
    std::string FullName() const;
};

// Every registration made in L, in order; empty when none was made.
const std::vector<RecordEntry>& RegistrationRecord(lua_State* L);

namespace Detail
{
void AddRecord(lua_State* L, RecordEntry entry);
}
} // namespace OrvaneEngine::LuaBind
