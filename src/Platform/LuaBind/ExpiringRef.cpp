#include "Platform/LuaBind/ExpiringRef.h"

#include "Platform/LuaBind/Instance.h"
#include "Platform/LuaBind/Invoke.h"

namespace OrvaneEngine::LuaBind
{
LuaRef ExpiringRef::Make(lua_State* L, const ClassInfo& cls, const void* object, bool isConst)
{
    LuaRef result;
    Detail::Protect(L, 0, [&](lua_State* S) {
        Detail::PushReference(S, cls, object, isConst);
        result = LuaRef::FromStack(S, -1);
    });
    return result;
}

void ExpiringRef::Expire() noexcept
{
    try
    {
        // The registry keeps the userdata alive, so the block is there whoever holds it.
        if (m_value.IsUserdata() && lua_checkstack(m_value.State(), 1))
        {
            lua_State* L = m_value.State();
            m_value.Push(L);
            auto* instance = static_cast<Detail::Instance*>(lua_touserdata(L, -1));
            instance->object = nullptr;
            instance->expired = true;
            lua_pop(L, 1);
        }
    }
    catch (const LuaException&)
    {
        // The state is closed: nothing can use the reference any more.
    }
    m_value = LuaRef();
}
} // namespace OrvaneEngine::LuaBind
