#pragma once

#include "System/GameObjects/GameObject.h"
#include "System/GameObjects/PagedPool.h"

namespace OrvaneEngine
{
class GameObjectFactory;

// Pages of game objects: each slot a copy of one object made for the owner.
struct GameObjectPages
{
    GameObjectFactory* owner = nullptr;

    std::vector<GameObject> Build(unsigned size) const { return std::vector<GameObject>(size, GameObject(owner)); }
    static void Stamp(GameObject& object, unsigned id) { object.SetID(id); }
};

// The game-object pool: pages of 64 objects that never move once added.
class GFactory : public PagedPool<GameObject, GameObjectPages>
{
public:
    static constexpr unsigned kAnyIndex = PoolIndices::kAnyIndex;

    GFactory(GameObjectFactory* owner, unsigned pageSize) : PagedPool(GameObjectPages{owner}, pageSize) {}

    // Hands out an index: kAnyIndex for the most recently freed one, else the next fresh
    // one (growing the pool); or the chosen index when it is free. A chosen index that is
    // not free is refused with kAnyIndex and the pool unchanged.
    unsigned create(unsigned index)
    {
        if (index == kAnyIndex)
            return TakeAnyIndex();
        return TakeChosenIndex(index) ? index : kAnyIndex;
    }
    // Gives the index back and returns its object untouched; null, with nothing changed,
    // for an index beyond the pages or free already.
    GameObject* destroy(unsigned index) { return GiveBackIndex(index) ? &(*this)[index] : nullptr; }

    GameObjectFactory* owner() const { return builder().owner; }
};
}
