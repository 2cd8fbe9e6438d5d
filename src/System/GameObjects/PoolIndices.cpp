/*
 * Hands out and takes back the element indices of a paged pool, and saves and restores that state.
 * The live count, the stack of freed indices and the marks change together, so that a mark is set
 * just while its index is on the stack. TakeAny adds no page itself: the caller asks NeedsPage
 * first and reports growth through OnPageAdded.
 */
#include "System/GameObjects/PoolIndices.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace OrvaneEngine
{
PoolIndices::PoolIndices(unsigned pageSize) : m_capacity(pageSize), m_pageSize(pageSize) {}

unsigned PoolIndices::TakeAny()
{
    // Relies on the live indices having no gap while the stack is empty: with 0, 1 and 2 live, the
    // next one is 3.
    unsigned index = m_noOfElements;
    if (!m_free.empty())
    {
        index = m_free.back();
        m_free.pop_back();
        Mark(index, false);
    }
    ++m_noOfElements;
    return index;
}

bool PoolIndices::TakeChosen(unsigned index)
{
    if (!IsFree(index))
        return false;
    // The stack is searched from the top, as the chosen index is most often a recent one.
    auto found = std::find(m_free.rbegin(), m_free.rend(), index);
    // A reverse iterator's base is one element further on, hence the step. In {4, 7, 9} with 7
    // found, found.base() is at 9 and std::next(found).base() at 7.
    m_free.erase(std::next(found).base());
    Mark(index, false);
    ++m_noOfElements;
    return true;
}

bool PoolIndices::GiveBack(unsigned index)
{
    if (IsFree(index))
        return false;
    --m_noOfElements;
    m_free.push_back(index);
    Mark(index, true);
    return true;
}

void PoolIndices::ClearFree()
{
    m_free.clear();
    m_freeMark.clear();
}

void PoolIndices::Reset(unsigned pageSize)
{
    ClearFree();
    m_noOfElements = 0;
    m_capacity = pageSize;
    m_pageSize = pageSize;
    m_noOfPages = 1;
}

void PoolIndices::OnPageAdded(unsigned pages)
{
    m_noOfPages = pages;
    m_capacity += m_pageSize;
}

void PoolIndices::swap(PoolIndices& other) noexcept
{
    std::swap(m_free, other.m_free);
    std::swap(m_freeMark, other.m_freeMark);
    std::swap(m_noOfElements, other.m_noOfElements);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_pageSize, other.m_pageSize);
    std::swap(m_noOfPages, other.m_noOfPages);
}

void PoolIndices::Serialize(json& section) const
{
    section["NoOfElements"] = m_noOfElements;
    section["CapacityOfVector"] = m_capacity;
    section["NoOfPages"] = m_noOfPages;
    section["PageSize"] = m_pageSize;
    json free = json::array();
    for (auto it = m_free.rbegin(); it != m_free.rend(); ++it)
        free.push_back(*it);
    section["FreeIndices"] = std::move(free);
}

void PoolIndices::Deserialize(const json& section)
{
    m_noOfElements = section.at("NoOfElements").get<unsigned>();
    m_capacity = section.at("CapacityOfVector").get<unsigned>();
    try
    {
        const unsigned pages = section.at("NoOfPages").get<unsigned>();
        const unsigned pageSize = section.at("PageSize").get<unsigned>();
        // Caught just below, so a foreign page size takes the same fallback as a missing key.
        if (pageSize != kDefaultPageSize)
            throw std::invalid_argument("page size");
        m_noOfPages = pages;
        m_pageSize = pageSize;
    }
    catch (const std::exception&)
    {
        m_noOfPages = 1;
        m_pageSize = kDefaultPageSize;
    }

    const json& saved = section.at("FreeIndices");
    if (!saved.is_array())
        throw json::type_error::create(302, "\"FreeIndices\" is not an array", &saved);
    std::vector<unsigned> free;
    for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        free.push_back(it->get<unsigned>());

    // Old marks must go with the old stack: one left behind would make TakeChosen search for an
    // index that is not there.
    ClearFree();
    m_free = std::move(free);
    for (unsigned index : m_free)
        Mark(index, true);
}

void PoolIndices::Mark(unsigned index, bool free)
{
    if (index >= m_freeMark.size())
    {
        if (!free)
            return;
        // At least doubles, so that rising indices seldom resize: size 8 and index 9 give 16. New
        // marks start as false.
        m_freeMark.resize(std::max<std::size_t>(index + 1, m_freeMark.size() * 2));
    }
    m_freeMark[index] = free;
}
}
