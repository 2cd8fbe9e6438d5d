#pragma once

class Window;

namespace OrvaneEngine
{
class AudioManager;
class CollisionSystem;
class GameObjectFactory;
class Graphics;
class Input;
class Orvane;

// The engine objects the script interface reaches without an owner to ask: set by the
// root at start-up and cleared at shutdown.
struct ScriptGlobals
{
    Orvane* root = nullptr;
    GameObjectFactory* factory = nullptr;
    Input* input = nullptr;
    Graphics* graphics = nullptr;
    CollisionSystem* collision = nullptr;
    AudioManager* audio = nullptr;
};

void SetScriptGlobals(ScriptGlobals const& globals);
ScriptGlobals const& GetScriptGlobals();

// The object a script entry reaches through its pointer. Before the root sets them and
// after shutdown the entry (named in the message) fails as a script error.
Orvane& ScriptRoot(const char* entry);
GameObjectFactory& ScriptFactory(const char* entry);
Input& ScriptInput(const char* entry);
Graphics& ScriptGraphics(const char* entry);
CollisionSystem& ScriptCollision(const char* entry);
AudioManager& ScriptAudio(const char* entry);

[[noreturn]] void ThrowScriptUnreached(const char* entry, const char* what);
// An engine object an entry reaches through another: a script error "<entry>: the engine
// has no <what>" when it is not there.
template <typename T>
T& ScriptReached(T* object, const char* entry, const char* what)
{
    if (!object)
        ThrowScriptUnreached(entry, what);
    return *object;
}
}
