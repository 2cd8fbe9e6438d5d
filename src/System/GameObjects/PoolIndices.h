#pragma once

#include "Core/Json.h"

#include <vector>

namespace OrvaneEngine
{
// The bookkeeping of a paged pool beside its pages: the counters and the stack of free
// indices, with a mark per index so that "is it free?" costs no search. Both pool kinds
// share it, and with it one saved form.
class PoolIndices
{
public:
    static constexpr unsigned kAnyIndex = 0xFFFFFFFF;
    static constexpr unsigned kDefaultPageSize = 64;

    explicit PoolIndices(unsigned pageSize);

    // The most recently freed index, else the next fresh one; growth is the caller's.
    unsigned TakeAny();
    // Takes index off the stack, the others keeping their order; false (and no change)
    // when it is not on the stack.
    bool TakeChosen(unsigned index);
    // False (and no change) when index is free already.
    bool GiveBack(unsigned index);
    bool IsFree(unsigned index) const { return index < m_freeMark.size() && m_freeMark[index]; }
    // The page growth the next TakeAny needs.
    bool NeedsPage(bool hasPages) const { return m_free.empty() && (m_noOfElements >= m_capacity || !hasPages); }

    void ClearFree();
    void Reset(unsigned pageSize);
    void OnPageAdded(unsigned pages);
    void swap(PoolIndices& other) noexcept;

    // "NoOfElements", "CapacityOfVector", "NoOfPages", "PageSize" and "FreeIndices" (top first).
    void Serialize(json& section) const;
    // Reads the same keys. A missing or mistyped required key throws the document's error
    // with the counters read before it kept and the free stack unchanged. "NoOfPages" and
    // "PageSize" fall back together to 1 and 64, also for a page size other than 64, which
    // no pool is built with and whose look-ups would not match its saved ids.
    void Deserialize(const json& section);

    unsigned size() const { return m_noOfElements; }
    unsigned capacity() const { return m_capacity; }
    unsigned pageSize() const { return m_pageSize; }
    unsigned pageNo() const { return m_noOfPages; }
    // Top last.
    const std::vector<unsigned>& freeIndices() const { return m_free; }

private:
    void Mark(unsigned index, bool free);

    std::vector<unsigned> m_free;
    std::vector<bool> m_freeMark;
    unsigned m_noOfElements = 0;
    unsigned m_capacity;
    unsigned m_pageSize;
    unsigned m_noOfPages = 1;
};
}
