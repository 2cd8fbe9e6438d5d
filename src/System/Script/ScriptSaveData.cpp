// The scripts' save data: the global Serializable and "SaveData.sysdat".
#include "System/Script/ScriptManager.h"

#include "Core/JsonFile.h"
#include "Core/Orvane.h"
#include "Platform/LuaBind/Invoke.h"
#include "System/Script/ScriptGlobals.h"

#include <lua.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace OrvaneEngine
{
namespace
{
const char* const kSerializable = "Serializable";

void Report(const std::string& line)
{
    std::cout << "Save Data Error : " << line << std::endl;
}

// A refusal that changes nothing; its text is the one line reported.
struct Refused : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The key at index as a member name: a string as it is, a number in Lua's text form (from
// a copy, so that a traversal is not disturbed). False for other keys.
bool KeyText(lua_State* L, int index, std::string& text)
{
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return false;
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* chars = lua_tolstring(L, -1, &length);
    text.assign(chars, length);
    lua_pop(L, 1);
    return true;
}

// A number key truncated toward zero to 32 bits, wrapping as the conversion of a 64-bit
// integer does; beyond that range it saturates first, so nothing is undefined.
std::int32_t IndexOf(lua_Number key)
{
    const double truncated = std::trunc(key);
    const double limit = 9.2e18;
    const auto wide = static_cast<std::int64_t>(std::clamp(truncated, -limit, limit));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

// Lua values to JSON, on the Lua stack of a protected call.
class Writer
{
public:
    explicit Writer(lua_State* L) : L(L) {}

    // The table at index, by the top-level rule: string and number keys, each by its text.
    json Document(int index)
    {
        json document;
        Enter(index);
        lua_pushnil(L);
        while (lua_next(L, index))
        {
            std::string key;
            if (KeyText(L, -2, key))
            {
                m_path.push_back(key);
                document[key] = Value(lua_gettop(L), 1);
                m_path.pop_back();
            }
            lua_pop(L, 1);
        }
        Leave();
        return document;
    }

    const std::vector<std::string>& Notes() const { return m_notes; }

private:
    json Value(int index, unsigned depth)
    {
        switch (lua_type(L, index))
        {
        case LUA_TNUMBER:
            return lua_tonumber(L, index);
        case LUA_TSTRING:
        {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return std::string(text, length);
        }
        case LUA_TBOOLEAN:
            return lua_toboolean(L, index) != 0;
        case LUA_TTABLE:
            return Table(index, depth + 1);
        default:
            return nullptr;
        }
    }

    json Table(int index, unsigned depth)
    {
        if (depth > kMaxJsonDepth)
            throw Refused("Serializable." + m_path.front() + " nests deeper than " +
                          std::to_string(kMaxJsonDepth) + " levels; nothing was saved");
        const void* table = lua_topointer(L, index);
        if (std::find(m_open.begin(), m_open.end(), table) != m_open.end())
        {
            m_notes.push_back(PathText() + " contains itself; saved as null there");
            return nullptr;
        }
        if (!lua_checkstack(L, 4))
            throw Refused("Serializable." + m_path.front() + " is too large to save; nothing was saved");
        Enter(index);
        json result = Entries(index, depth, true);
        if (result.is_null())
            result = Entries(index, depth, false);
        Leave();
        return result;
    }

    // The entries whose key passes Lua's number test, under their truncated integer; or,
    // when numbers is false, those with a string key. Null when there is none.
    json Entries(int index, unsigned depth, bool numbers)
    {
        json result;
        lua_pushnil(L);
        while (lua_next(L, index))
        {
            std::string key;
            if (numbers ? lua_isnumber(L, -2) != 0 : lua_type(L, -2) == LUA_TSTRING)
            {
                if (numbers)
                    key = std::to_string(IndexOf(lua_tonumber(L, -2)));
                else
                    KeyText(L, -2, key);
                m_path.push_back(key);
                result[key] = Value(lua_gettop(L), depth);
                m_path.pop_back();
            }
            lua_pop(L, 1);
        }
        return result;
    }

    void Enter(int index) { m_open.push_back(lua_topointer(L, index)); }
    void Leave() { m_open.pop_back(); }

    std::string PathText() const
    {
        std::string text = kSerializable;
        for (const std::string& part : m_path)
            text += "." + part;
        return text;
    }

    lua_State* L;
    std::vector<const void*> m_open; // the tables from Serializable down to the value
    std::vector<std::string> m_path;
    std::vector<std::string> m_notes;
};

// JSON values to Lua, on the Lua stack of a protected call. An array stops the reading.
class Reader
{
public:
    explicit Reader(lua_State* L) : L(L) {}

    // Pushes the value of one member.
    void Push(const json& value, const std::string& path)
    {
        switch (value.type())
        {
        case json::value_t::number_float:
            return lua_pushnumber(L, value.get<double>());
        case json::value_t::number_integer:
            return lua_pushinteger(L, value.get<std::int64_t>());
        case json::value_t::number_unsigned:
        {
            const auto number = value.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(INT64_MAX))
                return lua_pushinteger(L, static_cast<lua_Integer>(number));
            return lua_pushnumber(L, static_cast<lua_Number>(number));
        }
        case json::value_t::string:
        {
            const auto& text = value.get_ref<const std::string&>();
            lua_pushlstring(L, text.data(), text.size());
            return;
        }
        case json::value_t::boolean:
            return lua_pushboolean(L, value.get<bool>());
        case json::value_t::array:
            throw Refused(path + " holds an array; reading stopped there");
        default: // an object, or null for an empty table
            if (!lua_checkstack(L, 3))
                throw Refused(path + " is too large to read; reading stopped there");
            lua_newtable(L);
            if (value.is_object())
                for (const auto& [key, member] : value.items())
                {
                    lua_pushlstring(L, key.data(), key.size());
                    Push(member, path + "." + key);
                    lua_rawset(L, -3);
                }
        }
    }

private:
    lua_State* L;
};
}

std::string ScriptManager::SaveDataPath() const
{
    const Orvane* root = GetScriptGlobals().root;
    return (root ? root->GetSaveFolder() : std::string()) + "Data\\" + "SaveData" + ".sysdat";
}

void ScriptManager::SerializeData()
{
    if (!m_state)
        return;
    json document;
    std::vector<std::string> notes;
    bool isTable = false;
    try
    {
        LuaBind::Detail::Protect(m_state, 0, [&](lua_State* L) {
            if (lua_getglobal(L, kSerializable) != LUA_TTABLE)
                return;
            isTable = true;
            Writer writer(L);
            document = writer.Document(lua_gettop(L));
            notes = writer.Notes();
        });
    }
    catch (const Refused& e)
    {
        Report(e.what());
        return;
    }
    if (!isTable)
        return;
    for (const std::string& note : notes)
        Report(note);
    // Text that is not UTF-8 is written replaced, with a line naming it.
    if (!WriteJsonFile(SaveDataPath(), document, false, nullptr, kJsonCompact))
        std::cout << "Cannot serialize data!" << std::endl;
}

void ScriptManager::DeserializeData()
{
    if (!m_state)
        return;
    const std::string path = SaveDataPath();
    json document;
    std::string error;
    switch (ReadJsonFile(path, document, error))
    {
    case JsonReadResult::Missing:
        return;
    case JsonReadResult::Unreadable:
    case JsonReadResult::Invalid:
        return Report(error);
    case JsonReadResult::Ok:
        break;
    }
    if (document.is_null())
        return;
    if (!document.is_object())
        return Report(path + " : the top level is not an object");
    try
    {
        LuaBind::Detail::Protect(m_state, 0, [&](lua_State* L) {
            if (lua_getglobal(L, kSerializable) != LUA_TTABLE)
                return;
            Reader reader(L);
            for (const auto& [key, value] : document.items())
            {
                lua_pushlstring(L, key.data(), key.size());
                reader.Push(value, key);
                lua_settable(L, 1);
            }
        });
    }
    catch (const std::exception& e)
    {
        Report(path + " : " + e.what());
    }
}

void ScriptManager::ClearSerializeData()
{
    if (!m_state)
        return;
    LuaBind::Detail::Protect(m_state, 0, [](lua_State* L) {
        if (lua_getglobal(L, kSerializable) != LUA_TTABLE)
            return;
        // Assigning nil to fields that exist is allowed during a traversal.
        lua_pushnil(L);
        while (lua_next(L, 1))
        {
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, 1);
        }
    });
}
}
