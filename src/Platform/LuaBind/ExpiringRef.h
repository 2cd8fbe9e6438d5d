#pragma once

#include <lua.hpp>

#include <type_traits>

#include "Platform/LuaBind/ClassInfo.h"
#include "Platform/LuaBind/LuaRef.h"

namespace OrvaneEngine::LuaBind
{
// A non-owning reference to an engine object that Lua may use only for a while: once
// Expire() has run (at the latest when this object goes), every use of it from Lua, by
// whoever kept it, is a script error ("an expired <class> used"). For objects whose slot
// the engine recycles while a script could still hold the reference, such as pooled events.
class ExpiringRef
{
public:
    // Pushes nothing: the reference lives in the registry until it expires. Throws when
    // the class is not registered in L.
    template <class T>
    ExpiringRef(lua_State* L, T* object)
        : m_value(Make(L, ClassOf<T>(), object, std::is_const_v<T>))
    {
    }
    ~ExpiringRef() { Expire(); }
    ExpiringRef(const ExpiringRef&) = delete;
    ExpiringRef& operator=(const ExpiringRef&) = delete;

    // The reference as a Lua value (nil once expired).
    const LuaRef& Value() const { return m_value; }
    // Withdraws the reference; a second call does nothing.
    void Expire() noexcept;

private:
    static LuaRef Make(lua_State* L, const ClassInfo& cls, const void* object, bool isConst);

    LuaRef m_value;
};
} // namespace OrvaneEngine::LuaBind
