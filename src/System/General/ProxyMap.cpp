/*
 * Stores the leaf pointers in one flat table, with the key rotated left by two bits as the slot.
 * Set alone grows the table, and the entry count moves with each change between null and non-null.
 */
#include "System/General/ProxyMap.h"

#include <algorithm>

namespace OrvaneEngine
{
ProxyMap::Node* ProxyMap::Find(unsigned key) const
{
    const std::size_t slot = Slot(key);
    return slot < m_nodes.size() ? m_nodes[slot] : nullptr;
}

ProxyMap::Node** ProxyMap::Handle(unsigned key)
{
    const std::size_t slot = Slot(key);
    // Points into the table's storage, so a Set that grows the table invalidates it.
    return slot < m_nodes.size() && m_nodes[slot] ? &m_nodes[slot] : nullptr;
}

void ProxyMap::Set(unsigned key, Node* node)
{
    const std::size_t slot = Slot(key);
    if (slot >= m_nodes.size())
        m_nodes.resize(std::max(slot + 1, m_nodes.size() * 2), nullptr);
    // Both tests read the old entry, so they must come before the store.
    m_count += m_nodes[slot] == nullptr && node != nullptr;
    m_count -= m_nodes[slot] != nullptr && node == nullptr;
    m_nodes[slot] = node;
}

bool ProxyMap::Erase(unsigned key)
{
    if (!Find(key))
        return false;
    Set(key, nullptr);
    return true;
}

void ProxyMap::Clear()
{
    std::fill(m_nodes.begin(), m_nodes.end(), nullptr);
    m_count = 0;
}

std::vector<unsigned> ProxyMap::Keys() const
{
    std::vector<unsigned> keys;
    keys.reserve(m_count);
    // Undoes the rotation: slot 21 gives key 0x40000005. Slot order is not key order, hence the
    // sort.
    for (std::size_t slot = 0; slot < m_nodes.size(); ++slot)
        if (m_nodes[slot])
            keys.push_back(static_cast<unsigned>((slot & 3) << 30 | slot >> 2));
    std::sort(keys.begin(), keys.end());
    return keys;
}
}
