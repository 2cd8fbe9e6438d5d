#pragma once

namespace OrvaneEngine
{
class GameObjectFactory;

// Its fields come with the game-object work; for now only what references need.
class GameObject
{
public:
    static constexpr unsigned kNoId = 0xFFFFFFFF;

    explicit GameObject(GameObjectFactory* factory = nullptr) : m_factory(factory) {}

    unsigned GetID() const { return m_id; }
    void SetID(unsigned id) { m_id = id; }
    bool IsAlive() const { return m_alive; }
    void SetAlive(bool alive) { m_alive = alive; }
    GameObjectFactory* GetFactory() const { return m_factory; }

private:
    unsigned m_id = kNoId;
    bool m_alive = false;
    GameObjectFactory* m_factory;
};
}
