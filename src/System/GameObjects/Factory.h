#pragma once

#include "System/GameObjects/PagedPool.h"

namespace OrvaneEngine
{
// Pages of default-constructed components.
template <typename T>
struct ComponentPages
{
    std::vector<T> Build(unsigned size) const { return std::vector<T>(size); }
    static void Stamp(T& component, unsigned id) { component.SetComponentID(id); }
};

// The pool of one component type; its ComponentFactory<T> sets the slots up.
template <typename T>
class Factory : public PagedPool<T, ComponentPages<T>>
{
public:
    Factory() : PagedPool<T, ComponentPages<T>>(ComponentPages<T>{}, PoolIndices::kDefaultPageSize) {}

    // The most recently freed index, else the next fresh one, growing the pool.
    unsigned create() { return this->TakeAnyIndex(); }
    // The give-back of ComponentFactory<T>: false, with nothing changed, for an index
    // beyond the pages or free already.
    bool release(unsigned index) { return this->GiveBackIndex(index); }
};
}
