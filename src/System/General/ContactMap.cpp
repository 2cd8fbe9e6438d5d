/*
 * Keeps contacts in a vector in insertion order and finds them through an open-addressing hash
 * table with linear probing. Adding grows the table if needed, probes for the pair, then appends
 * the record and points the slot at it. Single records are never removed, so probe chains stay
 * unbroken.
 */
#include "System/General/ContactMap.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace OrvaneEngine
{
namespace
{
std::size_t Hash(unsigned self, unsigned otherId)
{
    // Without the shift, the low bits that Locate's mask keeps would depend on otherId alone.
    std::uint64_t h = (std::uint64_t(self) << 32 | otherId) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}
}

// The table slot holding the pair, or the empty slot where it would go.
std::size_t ContactMap::Locate(unsigned self, unsigned otherId) const
{
    const std::size_t mask = m_table.size() - 1;
    std::size_t i = Hash(self, otherId) & mask;
    // Ends even for an absent pair, since at least half the slots are empty.
    while (const unsigned held = m_table[i])
    {
        const Record& record = m_records[held - 1];
        if (record.self == self && record.entry.otherId == otherId)
            break;
        i = (i + 1) & mask;
    }
    return i;
}

ContactEntry* ContactMap::Find(unsigned self, unsigned otherId)
{
    return const_cast<ContactEntry*>(std::as_const(*this).Find(self, otherId));
}

const ContactEntry* ContactMap::Find(unsigned self, unsigned otherId) const
{
    // Also covers a table not yet allocated, which Locate cannot probe.
    if (m_records.empty())
        return nullptr;
    const unsigned held = m_table[Locate(self, otherId)];
    return held ? &m_records[held - 1].entry : nullptr;
}

void ContactMap::Add(unsigned self, const ContactEntry& entry) { TryAdd(self, entry); }

bool ContactMap::TryAdd(unsigned self, const ContactEntry& entry)
{
    // Must precede the probe, as rehashing would invalidate the slot reference. With 64 slots, the
    // 33rd record needs 66, so the table doubles to 128.
    if ((m_records.size() + 1) * 2 > m_table.size())
        Rehash(std::max<std::size_t>(64, m_table.size() * 2));
    unsigned& slot = m_table[Locate(self, entry.otherId)];
    if (slot)
        return false;
    m_records.push_back({self, entry});
    slot = static_cast<unsigned>(m_records.size());
    return true;
}

void ContactMap::Rehash(std::size_t size)
{
    m_table.assign(size, 0);
    for (std::size_t n = 0; n < m_records.size(); ++n)
        m_table[Locate(m_records[n].self, m_records[n].entry.otherId)] = static_cast<unsigned>(n + 1);
}

void ContactMap::Clear()
{
    m_records.clear();
    std::fill(m_table.begin(), m_table.end(), 0u);
}

std::vector<ContactEntry> ContactMap::ListOf(unsigned self) const
{
    std::vector<ContactEntry> list;
    for (const Record& record : m_records)
        if (record.self == self)
            list.push_back(record.entry);
    return list;
}

void ContactMap::Swap(ContactMap& other) noexcept
{
    // Slots index into the records, so both must move together.
    m_records.swap(other.m_records);
    m_table.swap(other.m_table);
}
}
