#pragma once

#include "System/GameObjects/GFactory.h"

namespace OrvaneEngine
{
class EventManager;

// Owns the game-object pool; the rest of the factory comes with the game-object work.
class GameObjectFactory
{
public:
    static constexpr unsigned kPageSize = 64;

    GameObjectFactory();
    ~GameObjectFactory();
    GameObjectFactory(const GameObjectFactory&) = delete;
    GameObjectFactory& operator=(const GameObjectFactory&) = delete;

    GFactory& GetGameObjectPool() { return m_gameObjects; }

    // Borrowed; the root sets it at start-up.
    void SetSystemEventManager(EventManager* manager) { m_systemEventManager = manager; }
    EventManager* GetSystemEventManager() const { return m_systemEventManager; }

private:
    GFactory m_gameObjects;
    EventManager* m_systemEventManager = nullptr;
};
}
