/*
 * Wraps C++ objects as Lua userdata and gets them back with class and const checks. NewTagged
 * gives each block its class's metatable and stores the ClassInfo address as its user value;
 * ClassAt reads that tag, and the other look-ups rest on it. A block begins with an Instance
 * header, followed by storage for the object itself when NewInstance made it. Misuse is thrown as
 * a C++ exception, not raised as a Lua error here.
 */
#include "Platform/LuaBind/Instance.h"

#include <cstdint>
#include <stdexcept>

#include "Platform/LuaBind/Invoke.h"

namespace OrvaneEngine::LuaBind::Detail
{
namespace
{
const ClassInfo* ClassAt(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA)
        return nullptr;
    const ClassInfo* cls = nullptr;
    if (lua_getuservalue(L, index) == LUA_TLIGHTUSERDATA)
        cls = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
    // lua_getuservalue pushes a value whatever its type, so the pop is unconditional and the stack
    // ends as it began.
    lua_pop(L, 1);
    return cls && cls->magic == ClassInfo::kMagic ? cls : nullptr;
}

// Pushes a userdata of the class, with its metatable and class tag.
void* NewTagged(lua_State* L, const ClassInfo& cls, std::size_t size)
{
    // The registry key is the address of the ClassInfo, so a class must be registered in each
    // state that uses it. The value found is popped before the throw to keep the stack level.
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &cls) != LUA_TTABLE)
    {
        lua_pop(L, 1);
        throw std::logic_error("class '" + cls.name + "' is not registered in this Lua state");
    }
    void* block = lua_newuserdata(L, size);
    // Puts the block below the metatable, since lua_setmetatable takes the table from the top.
    lua_insert(L, -2);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(&cls));
    lua_setuservalue(L, -2);
    return block;
}

std::string ExpectedName(const ClassInfo& want, Access access)
{
    return (access == Access::Mutable || access == Access::Pointer ? "non-const " : "") + want.name;
}
} // namespace

Instance* NewInstance(lua_State* L, const ClassInfo& cls, std::size_t size, std::size_t align)
{
    // Lua only promises the alignment of a double: leave room to align up.
    std::size_t extra = align > alignof(Instance) ? align : 0;
    auto* instance = static_cast<Instance*>(NewTagged(L, cls, sizeof(Instance) + size + extra));
    auto address = reinterpret_cast<std::uintptr_t>(instance + 1);
    // Rounds up to the next multiple of align: 1000 with align 32 becomes 1024. This skips at most
    // align - 1 bytes, which `extra` covers.
    address = (address + align - 1) / align * align;
    instance->object = reinterpret_cast<void*>(address);
    // While this is null, CollectInstance runs no destructor, so storage in which no object was
    // built is simply dropped.
    instance->destroy = nullptr;
    instance->isConst = false;
    instance->expired = false;
    return instance;
}

void PushReference(lua_State* L, const ClassInfo& cls, const void* object, bool isConst)
{
    if (!object)
        return lua_pushnil(L);
    auto* instance = static_cast<Instance*>(NewTagged(L, cls, sizeof(Instance)));
    // The const is cast away only for storage; isConst remembers it, and ToObject enforces it.
    instance->object = const_cast<void*>(object);
    instance->destroy = nullptr;
    instance->isConst = isConst;
    instance->expired = false;
}

void* ToObject(lua_State* L, int index, const ClassInfo& want, Access access)
{
    const ClassInfo* cls = ClassAt(L, index);
    if (!cls)
    {
        // Nil passes as a null pointer only for the two pointer kinds of access; for the others it
        // is a type error.
        if (lua_isnoneornil(L, index) && (access == Access::ConstPointer || access == Access::Pointer))
            return nullptr;
        Expected(L, index, ExpectedName(want, access));
    }
    auto* instance = static_cast<Instance*>(lua_touserdata(L, index));
    void* object = instance->object;
    if (!object)
        throw ArgumentError(index, (instance->expired ? "an expired " : "a collected ") + cls->name + " used");
    if (instance->isConst && (access == Access::Mutable || access == Access::Pointer))
        Expected(L, index, ExpectedName(want, access));
    // Climbs from the object's own class to the wanted one. The pointer is converted at each step
    // because a base part may lie at another address than the whole object.
    for (; cls; cls = cls->base)
    {
        if (cls == &want)
            return object;
        if (!cls->toBase)
            break;
        object = cls->toBase(object);
    }
    Expected(L, index, ExpectedName(want, access));
}

// Looks at the class alone: const, expired and collected instances count too, so a true answer
// does not mean that ToObject will succeed.
bool IsInstance(lua_State* L, int index, const ClassInfo& want)
{
    for (const ClassInfo* cls = ClassAt(L, index); cls; cls = cls->base)
    {
        if (cls == &want)
            return true;
    }
    return false;
}

std::string TypeNameAt(lua_State* L, int index)
{
    if (const ClassInfo* cls = ClassAt(L, index))
    {
        const auto* instance = static_cast<const Instance*>(lua_touserdata(L, index));
        // The prefix makes a const mismatch readable: "non-const Foo expected, got const Foo".
        return (instance->isConst ? "const " : "") + cls->name;
    }
    return lua_typename(L, lua_type(L, index));
}

void Expected(lua_State* L, int index, const std::string& what)
{
    throw ArgumentError(index, what + " expected, got " + TypeNameAt(L, index));
}

bool IsConstInstance(lua_State* L, int index)
{
    return ClassAt(L, index) && static_cast<const Instance*>(lua_touserdata(L, index))->isConst;
}

int CollectInstance(lua_State* L)
{
    if (!ClassAt(L, 1))
        return 0;
    auto* instance = static_cast<Instance*>(lua_touserdata(L, 1));
    if (auto destroy = instance->destroy)
    {
        void* object = instance->object;
        // Both fields are cleared before the destructor runs, so a second call destroys nothing
        // and a later use is reported as a collected object. References have no destroy function
        // and skip this, as they own nothing.
        instance->destroy = nullptr;
        instance->object = nullptr;
        destroy(object);
    }
    return 0;
}
} // namespace OrvaneEngine::LuaBind::Detail
