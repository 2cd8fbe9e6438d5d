#pragma once

#include "Core/OutOfRange.h"
#include "System/GameObjects/PoolIndices.h"

#include <cstddef>
#include <functional>
#include <iterator>
#include <list>
#include <utility>
#include <vector>

namespace OrvaneEngine
{
// Pages of elements that are built together and never move, named by pool index
// (page * PageSize + slot). Pages live in a list, so appending never moves one, and a
// table of page pointers beside it makes every look-up by index constant time.
//
// Pages::Build(n) makes a page of n elements; Pages::Stamp(element, id) writes the id that
// growth gives a slot. Both pool kinds (GFactory and Factory<T>) are this template.
template <typename T, typename Pages>
class PagedPool
{
public:
    using Page = std::vector<T>;
    using PageList = std::list<Page>;

    // Walks every slot of every page in index order, live or not. A page appended during a
    // walk is visited too, when the walk compares with end() at every step.
    class iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = T*;
        using reference = T&;

        iterator() = default;
        explicit iterator(PageList& pages) : m_page(pages.begin()), m_pages(&pages)
        {
            if (m_page != pages.end())
                m_element = m_pageStart = m_page->data();
        }

        T& operator*() const { return *m_element; }
        T* operator->() const { return m_element; }

        iterator& operator++()
        {
            if (!m_element)
                return *this;
            T* pageEnd = m_pageStart + m_page->size();
            if (m_element != pageEnd)
                ++m_element;
            if (m_element == pageEnd)
            {
                auto next = std::next(m_page);
                if (next != m_pages->end())
                {
                    m_page = next;
                    m_element = m_pageStart = next->data();
                    ++m_pageNumber;
                }
            }
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            ++*this;
            return old;
        }
        iterator& operator--()
        {
            if (!m_element)
                return *this;
            if (m_element != m_pageStart)
                --m_element;
            else if (m_page != m_pages->begin())
            {
                --m_page;
                m_pageStart = m_page->data();
                m_element = m_pageStart + m_page->size() - 1;
                --m_pageNumber;
            }
            return *this;
        }
        iterator operator--(int)
        {
            iterator old = *this;
            --*this;
            return old;
        }
        iterator operator+(int n) const
        {
            iterator moved = *this;
            for (int i = 0; i < n; ++i)
                ++moved;
            return moved;
        }
        iterator operator-(int n) const
        {
            iterator moved = *this;
            for (int i = 0; i < n; ++i)
                --moved;
            return moved;
        }
        // Slots from b to this one.
        unsigned operator-(const iterator& b) const
        {
            if (m_pageNumber == b.m_pageNumber)
                return static_cast<unsigned>(m_element - b.m_element);
            return (m_pageNumber - b.m_pageNumber) * PoolIndices::kDefaultPageSize + Slot() - b.Slot();
        }

        bool operator==(const iterator& o) const { return m_element == o.m_element; }
        bool operator!=(const iterator& o) const { return m_element != o.m_element; }
        bool operator<(const iterator& o) const
        {
            return m_pageNumber != o.m_pageNumber ? m_pageNumber < o.m_pageNumber : m_element < o.m_element;
        }
        bool operator>(const iterator& o) const { return o < *this; }
        bool operator<=(const iterator& o) const { return !(o < *this); }
        bool operator>=(const iterator& o) const { return !(*this < o); }

        // One past the last slot of page; the current page and the page number stay.
        void SetEnd(Page& page)
        {
            m_pageStart = page.data();
            m_element = m_pageStart + page.size();
        }

        unsigned GetPageNumber() const { return m_pageNumber; }

    private:
        unsigned Slot() const { return static_cast<unsigned>(m_element - m_pageStart); }

        typename PageList::iterator m_page{};
        PageList* m_pages = nullptr;
        T* m_element = nullptr;
        T* m_pageStart = nullptr;
        unsigned m_pageNumber = 1;
    };

    PagedPool(const PagedPool&) = delete;
    PagedPool& operator=(const PagedPool&) = delete;

    // Unchecked.
    T& operator[](unsigned index) { return (*m_pageIndex[index / m_indices.pageSize()])[index % m_indices.pageSize()]; }
    const T& operator[](unsigned index) const
    {
        return (*m_pageIndex[index / m_indices.pageSize()])[index % m_indices.pageSize()];
    }
    // Throws std::out_of_range "invalid vector<T> subscript" past the pages.
    T& at(unsigned index)
    {
        if (!contains(index))
            ThrowBadSubscript();
        return (*this)[index];
    }
    // Whether index names a slot of the pages.
    bool contains(unsigned index) const
    {
        const unsigned page = index / m_indices.pageSize();
        return page < m_pageIndex.size() && index % m_indices.pageSize() < m_pageIndex[page]->size();
    }

    // Whether element lies in one of the pages.
    bool Owns(const T* element) const
    {
        const std::less<const T*> before;
        for (const Page& page : m_pages)
            if (!page.empty() && !before(element, page.data()) && before(element, page.data() + page.size()))
                return true;
        return false;
    }

    // Drops every page and the free indices; the counters stay.
    void clear()
    {
        m_pageIndex.clear();
        m_pages.clear();
        m_indices.ClearFree();
    }
    // One fresh page, nothing handed out.
    void initialize()
    {
        clear();
        m_indices.Reset(PoolIndices::kDefaultPageSize);
        AppendPage();
    }

    void serialize(json& section) const { m_indices.Serialize(section); }
    // Reads the pool keys, then rebuilds the pages, unstamped; the caller fills the saved slots.
    void deserialize(const json& section)
    {
        m_indices.Deserialize(section);
        m_pageIndex.clear();
        m_pages.clear();
        for (unsigned i = 0; i < m_indices.pageNo(); ++i)
            AppendPage();
    }
    // Exchanges pages and counters; every element keeps its address. The page builder
    // (a GFactory's owner) stays with each pool.
    void swap(PagedPool& other) noexcept
    {
        m_pages.swap(other.m_pages);
        m_pageIndex.swap(other.m_pageIndex);
        m_indices.swap(other.m_indices);
    }

    iterator begin() { return iterator(m_pages); }
    iterator end()
    {
        iterator last(m_pages);
        if (!m_pages.empty())
            last.SetEnd(m_pages.back());
        return last;
    }

    unsigned size() const { return m_indices.size(); }
    unsigned capacity() const { return m_indices.capacity(); }
    unsigned pageSize() const { return m_indices.pageSize(); }
    unsigned pageNo() const { return m_indices.pageNo(); }
    // True only without pages.
    bool empty() const { return m_pages.empty(); }
    PageList& data() { return m_pages; }
    // n must be below the number of pages.
    Page& vecData(unsigned n) { return *m_pageIndex[n]; }
    const PoolIndices& indices() const { return m_indices; }

protected:
    PagedPool(Pages pages, unsigned pageSize) : m_builder(std::move(pages)), m_indices(pageSize) { AppendPage(); }
    ~PagedPool() = default;

    unsigned TakeAnyIndex()
    {
        if (m_indices.NeedsPage(!m_pages.empty()))
            AddPage();
        return m_indices.TakeAny();
    }
    bool TakeChosenIndex(unsigned index) { return m_indices.TakeChosen(index); }
    // Refuses an index beyond the pages or free already.
    bool GiveBackIndex(unsigned index) { return contains(index) && m_indices.GiveBack(index); }

    const Pages& builder() const { return m_builder; }

private:
    // A failed allocation leaves the pool as it was.
    void AppendPage()
    {
        m_pageIndex.reserve(m_pageIndex.size() + 1);
        m_pages.push_back(m_builder.Build(m_indices.pageSize()));
        m_pageIndex.push_back(&m_pages.back());
    }
    // Growth: the new page's slots get their ids.
    void AddPage()
    {
        AppendPage();
        const unsigned first = static_cast<unsigned>(m_pages.size() - 1) * PoolIndices::kDefaultPageSize;
        Page& page = m_pages.back();
        for (unsigned i = 0; i < page.size(); ++i)
            Pages::Stamp(page[i], first + i);
        m_indices.OnPageAdded(static_cast<unsigned>(m_pages.size()));
    }

    Pages m_builder;
    PageList m_pages;
    std::vector<Page*> m_pageIndex;
    PoolIndices m_indices;
};
}
