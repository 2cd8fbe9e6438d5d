/*
 * Stores game objects in fixed-size pages and finds one by splitting its index into page and slot;
 * each new page is built whole, then reached through a parallel list of page pointers.
 */
#include "System/GameObjects/GFactory.h"

#include "Core/OutOfRange.h"

namespace OrvaneEngine
{
GFactory::GFactory(GameObjectFactory* owner, unsigned pageSize) : m_pageSize(pageSize), m_owner(owner)
{
    m_pages.push_back(MakePage());
    m_pageIndex.push_back(&m_pages.back());
}

GFactory::Page GFactory::MakePage() const
{
    return Page(m_pageSize, GameObject(m_owner));
}

GameObject& GFactory::at(unsigned index)
{
    const unsigned page = index / m_pageSize;
    const unsigned slot = index % m_pageSize;
    if (page >= m_pageIndex.size() || slot >= m_pageIndex[page]->size())
        ThrowBadSubscript();
    return (*m_pageIndex[page])[slot];
}

void GFactory::AddPage()
{
    m_pages.push_back(MakePage());
    m_pageIndex.push_back(&m_pages.back());
    // With pages of 64 and pageNo() at 3, first is 128 and the ids run to 191.
    const unsigned first = (pageNo() - 1) * m_pageSize;
    for (unsigned i = 0; i < m_pageSize; ++i)
        m_pages.back()[i].SetID(first + i);
}
}
