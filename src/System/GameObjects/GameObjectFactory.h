#pragma once

#include "System/GameObjects/GFactory.h"

namespace OrvaneEngine
{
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

private:
    GFactory m_gameObjects;
};
}
