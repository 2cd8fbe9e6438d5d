#pragma once

#include "Core/Level.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvaneEngine
{
class AudioManager;
class CollisionSystem;
class FSMSystem;
class GameObjectFactory;
class Graphics;
class Input;
class Orvane;
class ResourceManager;
class ScriptManager;
class System;
class TaskScheduler;

enum GStates : std::int32_t
{
    Load = 0,
    Running = 1,
    Restart = 2,
    Quit = 3
};

// The game's state machine. Requests only set the next state; the loop consults the
// manager once per pass and a requested level goes to the Level, which loads it at the
// end of a frame.
class GameStateManager
{
public:
    GameStateManager() = default;
    GameStateManager(const GameStateManager&) = delete;
    GameStateManager& operator=(const GameStateManager&) = delete;

    void Initialize(GStates state);
    void SetupGSM(Orvane* root, ResourceManager* resources, GameObjectFactory* factory, Input* input,
                  Graphics* graphics, CollisionSystem* collision, ScriptManager* scripts, AudioManager* audio,
                  FSMSystem* fsm, std::vector<System*>* systems);

    // False while Quit is next. A requested load or restart is handed to the Level; the
    // next and current states then become Running.
    bool RunGSM();
    // True when no state change is pending; otherwise takes the change and returns false.
    bool RunLevel(float dt, TaskScheduler const& scheduler);

    void LoadLevel(std::string const& name);
    void LoadLevelAsync(std::string const& name, void (*callback)());
    void RestartLevel() { m_next = Restart; }
    void QuitGame() { m_next = Quit; }
    void SetNextGameState(GStates state) { m_next = state; }

    // A load asked for (LoadLevel, LoadLevelAsync) that RunGSM has not handed to the Level.
    bool IfLoadRequested() const { return m_next == Load && m_loadRequested; }

    GStates GetPreviousGameState() const { return m_previous; }
    GStates GetCurrentGameState() const { return m_current; }
    GStates GetNextGameState() const { return m_next; }

    void SetGameName(std::string const& name) { m_gameName = name; }
    std::string const& GetGameName() { return m_gameName; }
    void SetLevelName(std::string const& name) { m_levelName = name; }
    std::string const& GetLevelName() { return m_levelName; }

    Orvane* GetCoreEngine() const { return m_root; }
    Level& GetLevel() { return m_level; }

private:
    GStates m_previous = Load;
    GStates m_current = Load;
    GStates m_next = Load;
    std::string m_levelName = "Default";
    std::string m_gameName;
    bool m_async = false;
    bool m_loadRequested = false;
    Level m_level;
    Orvane* m_root = nullptr;
    ResourceManager* m_resources = nullptr;
};
}
