/*
 * Turns requests to load, restart or quit into action through m_next. A request sets m_next;
 * RunLevel then sees it differ from m_current, takes it over and returns false, and RunGSM passes
 * a load or restart to the Level and puts both states back to Running. Quit is left in m_next, so
 * RunGSM keeps returning false until another state is set.
 */
#include "Core/GameStateManager.h"

#include "Core/BuildKind.h"
#include "System/Graphics/ResourceManager.h"

namespace OrvaneEngine
{
void GameStateManager::Initialize(GStates state)
{
    // With equal states RunLevel sees no change, yet RunGSM still acts on m_next: after Load it
    // loads m_levelName.
    m_previous = state;
    m_current = state;
    m_next = state;
    m_loadRequested = false;
}

void GameStateManager::SetupGSM(Orvane* root, ResourceManager* resources, GameObjectFactory* factory, Input* input,
                                Graphics* graphics, CollisionSystem* collision, ScriptManager* scripts,
                                AudioManager* audio, FSMSystem* fsm, std::vector<System*>* systems)
{
    m_root = root;
    m_resources = resources;
    m_level.SetupLevel(this, resources, factory, input, graphics, collision, scripts, audio, fsm, systems);
}

bool GameStateManager::RunGSM()
{
    if (m_next == Quit)
        return false;
    if (m_next == Load)
    {
        // The game starts a loaded level's scripts at the end of the load this opens.
        if (IsGameBuild() && m_resources)
            m_resources->SetIfInitialLoad(true);
        m_loadRequested = false;
        if (m_async)
            m_level.LoadLevelAsync(m_levelName);
        else
            m_level.LoadLevel(m_levelName);
    }
    else if (m_next == Restart)
    {
        // Otherwise a restart request would silently turn into Running.
        m_level.RestartLevel();
    }
    m_next = Running;
    m_current = Running;
    return true;
}

bool GameStateManager::RunLevel(float /*dt*/, TaskScheduler const& /*scheduler*/)
{
    if (m_current == m_next)
        return true;
    m_previous = m_current;
    m_current = m_next;
    return false;
}

void GameStateManager::LoadLevel(std::string const& name)
{
    // A second request before RunGSM overwrites name and mode, so only the last is loaded.
    m_levelName = name;
    m_async = false;
    m_next = Load;
    m_loadRequested = true;
}

void GameStateManager::LoadLevelAsync(std::string const& name, void (*/*callback*/)())
{
    m_levelName = name;
    m_async = true;
    m_next = Load;
    m_loadRequested = true;
}
}
