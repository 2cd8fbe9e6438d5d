#pragma once

#include "System/General/DynamicAabbTree.h"

#include <cstddef>
#include <vector>

namespace OrvaneEngine
{
// Collider key -> the leaf of its proxy in one tree. A key is an object id (a pool index)
// and a shape, so a table by key is dense: every refresh of every step finds its leaf with
// one index instead of a search.
class ProxyMap
{
public:
    using Node = DynamicAabbTree::Node;

    // Null when the key has no proxy here.
    Node* Find(unsigned key) const;
    bool Contains(unsigned key) const { return Find(key) != nullptr; }
    // Where the key's leaf is kept, for the tree to replace it; null when the key has none.
    Node** Handle(unsigned key);
    // Overwrites an existing entry.
    void Set(unsigned key, Node* node);
    // False when the key had no entry.
    bool Erase(unsigned key);
    void Clear();
    std::size_t Size() const { return m_count; }
    // Ascending.
    std::vector<unsigned> Keys() const;

private:
    static std::size_t Slot(unsigned key) { return std::size_t(key & 0x3FFFFFFFu) << 2 | key >> 30; }

    std::vector<Node*> m_nodes;
    std::size_t m_count = 0;
};
}
