#pragma once

#include <cstddef>
#include <vector>

namespace OrvaneEngine
{
// One contact seen from one object.
struct ContactEntry
{
    // Set when the contact is found again in the next step.
    bool touched = false;
    // The trigger flag reported to this object for the contact.
    bool otherIsTrigger = false;
    unsigned otherId = 0;
};

// The contacts of one step per game object: each object's list of the objects it touches.
// A floor may touch thousands of bodies, so entries are found by (object, other) through a
// hash table rather than by walking the object's list.
class ContactMap
{
public:
    // The entry of self's list for that other object, or null.
    ContactEntry* Find(unsigned self, unsigned otherId);
    const ContactEntry* Find(unsigned self, unsigned otherId) const;
    // Appends to self's list; the caller knows it holds no entry for entry.otherId yet.
    void Add(unsigned self, const ContactEntry& entry);
    // The same when self's list holds no entry for entry.otherId; false, changing nothing,
    // when it does.
    bool TryAdd(unsigned self, const ContactEntry& entry);
    // Keeps the memory for the next step.
    void Clear();
    bool Empty() const { return m_records.empty(); }
    std::size_t Size() const { return m_records.size(); }
    // self's entries in the order they were added.
    std::vector<ContactEntry> ListOf(unsigned self) const;
    void Swap(ContactMap& other) noexcept;

    // f(self, entry) for every entry, each object's in the order they were added.
    template <typename F>
    void ForEach(F f) const
    {
        for (const Record& record : m_records)
            f(record.self, record.entry);
    }

private:
    struct Record
    {
        unsigned self;
        ContactEntry entry;
    };

    std::size_t Locate(unsigned self, unsigned otherId) const;
    void Rehash(std::size_t size);

    std::vector<Record> m_records;
    // Record index + 1 by hash, 0 for empty; a power of two at least twice the records.
    std::vector<unsigned> m_table;
};
}
