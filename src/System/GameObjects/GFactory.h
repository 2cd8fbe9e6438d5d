#pragma once

#include "System/GameObjects/GameObject.h"

#include <list>
#include <vector>

namespace OrvaneEngine
{
class GameObjectFactory;

// The game-object pool: pages of 64 objects that never move once added.
class GFactory
{
public:
    using Page = std::vector<GameObject>;

    GFactory(GameObjectFactory* owner, unsigned pageSize);
    GFactory(const GFactory&) = delete;
    GFactory& operator=(const GFactory&) = delete;

    // Unchecked.
    GameObject& operator[](unsigned index) { return (*m_pageIndex[index / m_pageSize])[index % m_pageSize]; }
    // Throws std::out_of_range "invalid vector<T> subscript" past the pool.
    GameObject& at(unsigned index);

    // Appends a page whose slots are stamped with their indices.
    void AddPage();

    unsigned pageSize() const { return m_pageSize; }
    unsigned pageNo() const { return static_cast<unsigned>(m_pages.size()); }
    std::list<Page>& data() { return m_pages; }

private:
    Page MakePage() const;

    std::list<Page> m_pages;
    // Page n of m_pages, so that a look-up by index costs no walk.
    std::vector<Page*> m_pageIndex;
    unsigned m_pageSize;
    GameObjectFactory* m_owner;
};
}
