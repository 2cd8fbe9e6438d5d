/*
 * Holds the out-of-line failures of the inline number checks, and the string check shared by the
 * text readers.
 */
#include "Platform/LuaBind/Stack.h"

#include "Platform/LuaBind/Invoke.h"

namespace OrvaneEngine::LuaBind::Detail
{
void IntegerExpected(lua_State* L, int index)
{
    // Numeric strings count as numbers: 1.5 and "1.5" both end here.
    if (lua_isnumber(L, index))
        throw ArgumentError(index, "number has no integer representation");
    Expected(L, index, "number");
}

void IntegerOutOfRange(int index)
{
    throw ArgumentError(index, "integer out of range");
}

void NumberExpected(lua_State* L, int index)
{
    Expected(L, index, "number");
}

const char* CheckString(lua_State* L, int index, size_t* length)
{
    int type = lua_type(L, index);
    // Checked first because lua_tolstring returns null for other types; it converts a number in
    // place.
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        Expected(L, index, "string");
    return lua_tolstring(L, index, length);
}
} // namespace OrvaneEngine::LuaBind::Detail
