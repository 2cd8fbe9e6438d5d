/*
 * Holds the Lua chunk that gives a new script state its environment tables and script loader, and
 * hands it to C++ as one shared string. createSubEnvironment builds tables that look up missing
 * names in their owner, and loadScriptAsMember runs a script file with such a table as its
 * environment, so globals a script assigns stay in its own table while reads climb outward.
 * ScriptManager runs the text once per state, fetches these two functions from the globals by name
 * and calls them to make object tables and load scripts, so their names and argument order are a
 * contract with it.
 */
#include "System/Script/ScriptPrelude.h"

namespace OrvaneEngine
{
namespace
{
// Locals capture the library functions the engine's loaders rely on, so that a script
// replacing a global (io, rawget, ...) cannot change how scripts are loaded.
const char* const kPrelude = R"lua(
local G, rawget, rawset, setmetatable, pairs, type, assert, error, load = _G, rawget, rawset, setmetatable, pairs, type, assert, error, load
local open, find, sub, gsub, unpack, cos, pi = io.open, string.find, string.sub, string.gsub, table.unpack, math.cos, math.pi
local separator = sub(package.config, 1, 1)

Tween = {}
function Tween.linear(t, b, c, d)
    return c * t / d + b
end
function Tween.sinEaseInOut(t, b, c, d)
    return -c / 2.0 * (cos(pi * t / d) - 1.0) + b
end

-- A size below 2 has one index: nothing is drawn.
function RandomIndex(size, previous)
    if size <= 1 then
        return 1
    end
    local index
    repeat
        index = Random.RandomIntegerRange(1, size + 1)
    until index ~= previous
    return index
end

Queue = {}
function Queue.new()
    return { first = 0, last = -1 }
end
function Queue.push(queue, value)
    local last = queue.last + 1
    queue.last = last
    queue[last] = value
end
function Queue.pop(queue)
    local first = queue.first
    if first > queue.last then
        error("list is empty", 2)
    end
    local value = queue[first]
    queue[first] = nil
    queue.first = first + 1
    return value
end
function Queue.empty(queue)
    return queue.first > queue.last
end

G.Serializable = {}

function PrintInfo(item)
    print(type(item), tostring(item))
    if type(item) == "table" then
        for key, value in pairs(item) do
            print(key, value)
            print("--------------------")
        end
    end
    print("")
end

function RawGet(item)
    return rawget(item, 0)
end

-- A table stored in its owner under its name, whose missing names are looked up in the
-- owner; an existing one is emptied and kept.
function createSubEnvironment(newTableName, ownerTable, verbose)
    ownerTable = ownerTable or G
    local existing = rawget(ownerTable, newTableName)
    assert(type(newTableName) == "string", "Argument newTableName is not a string")
    if type(existing) == "table" then
        for key in pairs(existing) do
            existing[key] = nil
        end
        return existing
    end
    local environment = setmetatable({}, {
        __index = function(_, key) return ownerTable[key] end,
        __call = function(self, key) return self[key] end,
    })
    rawset(ownerTable, newTableName, environment)
    return environment
end

-- Engine paths use backslashes; the file is opened by its native name, and the chunk keeps
-- the engine's name for its messages.
local function loadScriptFile(filePath, environment)
    local native = filePath
    if separator ~= "\\" then
        native = gsub(filePath, "\\", separator)
    end
    local file = open(native, "rb")
    if not file then
        return nil, "cannot open " .. filePath
    end
    local text = file:read("a")
    file:close()
    if sub(text, 1, 3) == "\239\187\191" then
        text = sub(text, 4)
    end
    if sub(text, 1, 1) == "#" then
        text = "--" .. text
    end
    return load(text, "@" .. filePath, "bt", environment)
end

-- Runs the file in the sub-environment of ownerTable named after tableName (cut before
-- ".lua") and returns it; nil when that name is taken; the load error when the file cannot
-- be read or compiled.
function loadScriptAsMember(filePath, tableName, ownerTable, verbose)
    assert(type(filePath) == "string", "Argument filePath is not a string")
    ownerTable = ownerTable or G
    local target = ownerTable
    if type(tableName) == "string" then
        if type(ownerTable) == "table" and ownerTable[tableName] then
            return nil
        end
        local cut = find(tableName, ".lua", 1, true)
        if cut then
            tableName = sub(tableName, 1, cut - 1)
        end
        target = createSubEnvironment(tableName, ownerTable)
    end
    local chunk, message = loadScriptFile(filePath, target)
    if chunk then
        chunk()
        return target
    end
    if type(tableName) == "string" then
        ownerTable[tableName] = nil
    end
    return message
end

function Bind(fn, args)
    return function() return fn(unpack(args)) end
end

function AssertAndTrace(condition, msg)
    if not condition then
        print(debug.traceback(), msg)
        assert(false)
    end
end

function Setup()
end
)lua";
}

// The loader in this text works as follows for "Player.lua" and an object's table: it finds ".lua"
// at position 7, keeps characters 1 to 6 and runs the chunk in the sub-environment "Player". A
// name the script reads but has not set is sought in the object's table, then in GameObjects, then
// in the globals. A file that cannot be opened or compiled raises no Lua error: the entry is set
// back to nil and the message is returned as a string, so a caller must check that the result is a
// table.
const std::string& ScriptPrelude()
{
    // Built once, on the first call, and returned by reference afterwards. The ScriptManager
    // constructor copies it, so SetPrelude changes only that manager's text. The literal is raw,
    // so escapes such as "\\" reach Lua as written.
    static const std::string text(kPrelude);
    return text;
}
}
