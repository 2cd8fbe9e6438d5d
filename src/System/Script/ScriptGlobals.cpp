/*
 * Keeps one set of engine pointers for script entries and turns a missing one into a script error
 * instead of a null access. The accessors go through Reached, which names the calling entry in its
 * message.
 */
#include "System/Script/ScriptGlobals.h"

#include "Core/OEException.h"

#include <string>

namespace OrvaneEngine
{
namespace
{
ScriptGlobals g_scriptGlobals;

template <typename T>
T& Reached(T* pointer, const char* entry)
{
    // Tested on each call, so an entry called before start-up or after shutdown throws
    // SCRIPT_ERROR, e.g. "<entry>: the engine is not running".
    if (!pointer)
        throw OEException(OEException::SCRIPT_ERROR, std::string(entry) + ": the engine is not running");
    return *pointer;
}
}

void SetScriptGlobals(ScriptGlobals const& globals)
{
    // Replaces the whole set, so passing a default ScriptGlobals clears each pointer.
    g_scriptGlobals = globals;
}

ScriptGlobals const& GetScriptGlobals()
{
    return g_scriptGlobals;
}

void ThrowScriptUnreached(const char* entry, const char* what)
{
    throw OEException(OEException::SCRIPT_ERROR, std::string(entry) + ": the engine has no " + what);
}

Orvane& ScriptRoot(const char* entry)
{
    return Reached(g_scriptGlobals.root, entry);
}

GameObjectFactory& ScriptFactory(const char* entry)
{
    return Reached(g_scriptGlobals.factory, entry);
}

Input& ScriptInput(const char* entry)
{
    return Reached(g_scriptGlobals.input, entry);
}

Graphics& ScriptGraphics(const char* entry)
{
    return Reached(g_scriptGlobals.graphics, entry);
}

CollisionSystem& ScriptCollision(const char* entry)
{
    return Reached(g_scriptGlobals.collision, entry);
}

AudioManager& ScriptAudio(const char* entry)
{
    return Reached(g_scriptGlobals.audio, entry);
}
}
