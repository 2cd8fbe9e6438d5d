#include "Platform/LuaBind/Stack.h"

#include "Platform/LuaBind/Invoke.h"

namespace OrvaneEngine::LuaBind::Detail
{
namespace
{
[[noreturn]] void Expected(lua_State* L, int index, const char* what)
{
    throw ArgumentError(index, std::string(what) + " expected, got " + TypeNameAt(L, index));
}
} // namespace

lua_Integer CheckInteger(lua_State* L, int index)
{
    int isInteger = 0;
    lua_Integer value = lua_tointegerx(L, index, &isInteger);
    if (!isInteger)
    {
        if (lua_isnumber(L, index))
            throw ArgumentError(index, "number has no integer representation");
        Expected(L, index, "number");
    }
    return value;
}

lua_Number CheckNumber(lua_State* L, int index)
{
    int isNumber = 0;
    lua_Number value = lua_tonumberx(L, index, &isNumber);
    if (!isNumber)
        Expected(L, index, "number");
    return value;
}

const char* CheckString(lua_State* L, int index, size_t* length)
{
    int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        Expected(L, index, "string");
    return lua_tolstring(L, index, length);
}
} // namespace OrvaneEngine::LuaBind::Detail
