/*
 * Walks parsed JSON and throws MalformedLevel at the first rule it breaks; a document that passes
 * is left unchanged and nothing is returned. CheckSection first turns the object pool's keys into
 * a PoolShape, then holds the saved objects and the listed component records against it, so that
 * shape must exist before an attachment can be judged. Each component record has a second
 * PoolShape for its own ids, and the transform record also gathers links that are compared once
 * its entries are read. CheckArchetype takes a separate path, a depth-limited recursion over
 * nested children.
 */
#include "System/GameObjects/LevelValidator.h"

#include "System/GameObjects/PoolIndices.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace OrvaneEngine::LevelValidator
{
namespace
{
constexpr unsigned kPageSize = PoolIndices::kDefaultPageSize;
// Marks a transform without a parent. A saved parent must be below the slot count, at most 16384 *
// 64 = 1048576, so no accepted index can equal it.
constexpr unsigned kNone = 0xFFFFFFFF;

// Never returns, which is what lets callers dereference an iterator or optional right after the
// test that calls it.
[[noreturn]] void Refuse(const std::string& where, const std::string& what)
{
    throw MalformedLevel(where + ": " + what);
}

std::string Quoted(const std::string& key) { return "\"" + key + "\""; }

// A value as a message shows it: numbers, booleans and null as written, anything else by
// its kind alone, so that no message copies a sub-document or a string's raw bytes.
std::string Describe(const json& value)
{
    switch (value.type())
    {
    case json::value_t::string:
        return "a string";
    case json::value_t::array:
        return "an array";
    case json::value_t::object:
        return "an object";
    case json::value_t::binary:
        return "binary data";
    default:
        return value.dump();
    }
}

// A whole, non-negative number that fits 32 bits; nullopt for a value that is not a number.
std::optional<unsigned> AsUnsigned(const json& value, const std::string& where, const std::string& key)
{
    // Must come before the signed test: the library's is_number_integer is true for unsigned
    // values too, and reading a huge one as signed would turn it negative.
    if (value.is_number_unsigned())
    {
        const auto v = value.get<std::uint64_t>();
        if (v > std::numeric_limits<unsigned>::max())
            Refuse(where, Quoted(key) + " " + std::to_string(v) + " is too large");
        return static_cast<unsigned>(v);
    }
    if (value.is_number_integer())
    {
        const auto v = value.get<std::int64_t>();
        if (v < 0)
            Refuse(where, Quoted(key) + " " + std::to_string(v) + " is negative");
        if (v > std::numeric_limits<unsigned>::max())
            Refuse(where, Quoted(key) + " " + std::to_string(v) + " is too large");
        return static_cast<unsigned>(v);
    }
    // A float passes when it is whole, so 3.0 gives 3 and 2.5 is refused.
    if (value.is_number_float())
    {
        const double v = value.get<double>();
        if (v < 0)
            Refuse(where, Quoted(key) + " " + value.dump() + " is negative");
        // The range test comes before the cast because converting an out-of-range double to
        // unsigned is undefined. NaN is refused here as well, since it differs from its own floor.
        if (v != std::floor(v) || v > std::numeric_limits<unsigned>::max())
            Refuse(where, Quoted(key) + " " + value.dump() + " is not a count");
        return static_cast<unsigned>(v);
    }
    return std::nullopt;
}

// The reference points into object, so it lasts only as long as the document is alive and
// unchanged. A member holding null counts as present, which is how a null "Parent" gets through to
// its own test.
const json& Required(const json& object, const std::string& where, const std::string& key)
{
    auto it = object.find(key);
    if (it == object.end())
        Refuse(where, Quoted(key) + " is missing");
    return *it;
}

unsigned RequiredUnsigned(const json& object, const std::string& where, const std::string& key)
{
    const auto v = AsUnsigned(Required(object, where, key), where, key);
    if (!v)
        Refuse(where, Quoted(key) + " is not a number");
    return *v;
}

// The caller evaluates the type test, usually on the result of Required, so an absent member is
// reported as missing before its type is considered.
void RequiredType(const std::string& where, const std::string& key, bool ok, const char* type)
{
    if (!ok)
        Refuse(where, Quoted(key) + " is not " + type);
}

// The pool keys, as the pool reads them, and what they must agree on. The pool hands out
// the indices below elements + free count, so those that are not free are the used ones.
struct PoolShape
{
    unsigned elements = 0;
    unsigned slots = 0;
    // Live plus free, 3 elements and 1 free index giving 4. An index at or above it is still
    // unused.
    unsigned handedOut = 0;
    std::vector<bool> free;

    // False for an index past the pool as well, so a false result does not prove that the slot
    // exists. Callers test the range first.
    bool IsFree(unsigned index) const { return index < free.size() && free[index]; }
};

// Derives the pool's shape from its counters and free list, refusing any that contradict each
// other. It runs before entries are read, because their ids are judged against the result.
PoolShape CheckPoolKeys(const json& section, const std::string& where)
{
    PoolShape shape;
    shape.elements = RequiredUnsigned(section, where, "NoOfElements");
    const unsigned capacity = RequiredUnsigned(section, where, "CapacityOfVector");

    // A missing or unconvertible page count or size gives one page of 64.
    unsigned pages = 1;
    auto pagesIt = section.find("NoOfPages");
    auto sizeIt = section.find("PageSize");
    if (pagesIt != section.end() && sizeIt != section.end())
    {
        const auto savedPages = AsUnsigned(*pagesIt, where, "NoOfPages");
        const auto savedSize = AsUnsigned(*sizeIt, where, "PageSize");
        // Both values must be numbers for either to be used. A string or null falls back to one
        // page, while a negative or oversized number has already been refused by AsUnsigned.
        if (savedPages && savedSize)
        {
            if (*savedSize != kPageSize)
                Refuse(where, "\"PageSize\" " + std::to_string(*savedSize) + " is not 64");
            // Tested before the multiplication and the resize below, so the product cannot
            // overflow and a small file cannot demand a huge free table.
            if (*savedPages > kMaxPages)
                Refuse(where, "\"NoOfPages\" " + std::to_string(*savedPages) + " is more than " +
                                  std::to_string(kMaxPages));
            pages = *savedPages;
        }
    }
    // Zero pages are accepted and give zero slots, in which case the capacity and the element
    // count must be 0 too.
    shape.slots = pages * kPageSize;
    if (capacity != shape.slots)
        Refuse(where, "\"CapacityOfVector\" " + std::to_string(capacity) + " does not match " +
                          std::to_string(pages) + " page(s) of 64");
    if (shape.elements > shape.slots)
        Refuse(where, "\"NoOfElements\" " + std::to_string(shape.elements) + " is more than the pool's " +
                          std::to_string(shape.slots) + " slots");

    const json& free = Required(section, where, "FreeIndices");
    RequiredType(where, "FreeIndices", free.is_array(), "an array");
    shape.free.resize(shape.slots);
    std::uint64_t freeCount = 0;
    for (const json& entry : free)
    {
        const auto index = AsUnsigned(entry, where, "FreeIndices");
        if (!index)
            Refuse(where, "\"FreeIndices\" holds " + Describe(entry) + ", not an index");
        if (*index >= shape.slots)
            Refuse(where, "free index " + std::to_string(*index) + " is outside the pool's " +
                              std::to_string(shape.slots) + " slots");
        // A duplicate would be counted twice in freeCount and push handedOut above the number of
        // distinct indices.
        if (shape.free[*index])
            Refuse(where, "free index " + std::to_string(*index) + " is listed twice");
        shape.free[*index] = true;
        ++freeCount;
    }
    // Every index handed out is live or free, and the pool grows only when all are taken.
    const std::uint64_t handedOut = std::uint64_t(shape.elements) + freeCount;
    if (handedOut > shape.slots)
        Refuse(where, "\"NoOfElements\" and \"FreeIndices\" name more indices than the pool's " +
                          std::to_string(shape.slots) + " slots");
    shape.handedOut = static_cast<unsigned>(handedOut);
    // Rounds up to whole pages: 64 indices need 1 page and 65 need 2. An empty pool may still keep
    // one page. Too few pages were already caught by the slot test above.
    const std::uint64_t pagesNeeded = handedOut == 0 ? 1 : (handedOut + kPageSize - 1) / kPageSize;
    if (pages > pagesNeeded)
        Refuse(where, "\"NoOfPages\" " + std::to_string(pages) + " is more than its indices need");
    return shape;
}

// The id of a saved slot: in range, handed out, not free, not taken by another entry. A
// slot the pool would still hand out as new would be handed out while it is in use.
unsigned CheckSlotId(const json& entry, const std::string& where, const PoolShape& shape, std::vector<bool>& taken)
{
    const unsigned id = RequiredUnsigned(entry, where, "ID");
    if (id >= shape.slots)
        Refuse(where, "\"ID\" " + std::to_string(id) + " is outside the pool's " + std::to_string(shape.slots) +
                          " slots");
    if (shape.IsFree(id))
        Refuse(where, "\"ID\" " + std::to_string(id) + " is also a free index");
    if (id >= shape.handedOut)
        Refuse(where, "\"ID\" " + std::to_string(id) + " is a slot the pool has not handed out");
    // Sizes the table on the first call; later calls with the same shape change nothing and keep
    // the marks.
    taken.resize(shape.slots);
    if (taken[id])
        Refuse(where, "\"ID\" " + std::to_string(id) + " is used twice");
    taken[id] = true;
    return id;
}

// Checks the entries that are present. A gap in the "Obj_" numbering is let through, unlike a
// missing "Data_" entry in a component record.
void CheckObjects(const json& section, const PoolShape& shape)
{
    auto objects = section.find("GameObjects");
    if (objects == section.end())
        return;
    if (!objects->is_object())
        Refuse("GameObjects", "is not an object");
    std::vector<bool> taken;
    for (auto it = objects->begin(); it != objects->end(); ++it)
    {
        const std::uint64_t n = EntryNumber(it.key(), "Obj_");
        // Covers names that are no entry at all, such as "Obj_01", as well as numbers beyond the
        // element count.
        if (n == 0 || n > shape.elements)
            continue; // the loader never reads it
        const std::string where = "GameObjects." + it.key();
        const json& entry = *it;
        if (!entry.is_object())
            Refuse(where, "is not an object");
        CheckSlotId(entry, where, shape, taken);
        RequiredType(where, "Enabled", Required(entry, where, "Enabled").is_boolean(), "a boolean");
        RequiredType(where, "Name", Required(entry, where, "Name").is_string(), "a string");
        RequiredUnsigned(entry, where, "Tag");
    }
}

struct Links
{
    unsigned parent = kNone;
    std::vector<unsigned> children;
};

// Proves that the links form trees. The first loop makes parent and child lists agree in both
// directions, and the second looks for cycles, which can agree perfectly: 2 and 3 may each be the
// other's parent and child.
void CheckTransformLinks(const std::unordered_map<unsigned, Links>& links, const std::string& where)
{
    for (const auto& [id, link] : links)
    {
        const std::string at = where + " ID " + std::to_string(id);
        if (link.parent != kNone)
        {
            auto parent = links.find(link.parent);
            if (link.parent == id)
                Refuse(at, "is its own parent");
            if (parent == links.end())
                Refuse(at, "\"Parent\" " + std::to_string(link.parent) + " is no saved transform");
            const auto& siblings = parent->second.children;
            // If 7 names 5 as its parent, 5 must list 7. The child loop below tests the reverse,
            // that whatever 5 lists names 5.
            if (std::find(siblings.begin(), siblings.end(), id) == siblings.end())
                Refuse(at, "\"Parent\" " + std::to_string(link.parent) + " does not list it as a child");
        }
        std::unordered_set<unsigned> seen;
        for (unsigned child : link.children)
        {
            auto it = links.find(child);
            if (it == links.end())
                Refuse(at, "\"Child\" " + std::to_string(child) + " is no saved transform");
            if (it->second.parent != id)
                Refuse(at, "\"Child\" " + std::to_string(child) + " names another parent");
            if (!seen.insert(child).second)
                Refuse(at, "\"Child\" " + std::to_string(child) + " is listed twice");
        }
    }
    // Parents agree with children, so a cycle is a chain of parents that comes back.
    std::unordered_map<unsigned, int> state; // 1 on the current chain, 2 known to reach a root
    for (const auto& entry : links)
    {
        std::vector<unsigned> chain;
        unsigned id = entry.first;
        // Climbs until it meets a root or a transform already visited. Stopping at state 2 reuses
        // earlier walks, so each transform is climbed through once, and using a loop keeps deep
        // hierarchies off the call stack.
        while (id != kNone && state[id] == 0)
        {
            state[id] = 1;
            chain.push_back(id);
            // Cannot throw, because the first loop established that each parent is a saved
            // transform.
            id = links.at(id).parent;
        }
        // State 1 can only come from this walk, since finished chains are set to 2. With 2 and 3
        // as each other's parents, starting at 2 marks both and returns to 2, which is refused.
        if (id != kNone && state[id] == 1)
            Refuse(where + " ID " + std::to_string(id), "is its own ancestor");
        for (unsigned c : chain)
            state[c] = 2;
    }
}

// Validates one component type's pool and entries. Ids are judged by the record's own shape,
// attachments by the object pool's shape passed in.
void CheckRecord(const json& record, const std::string& key, const PoolShape& objects, bool isTransform)
{
    const std::string where = "Factory." + key;
    if (!record.is_object())
        Refuse(where, "is not an object");
    const PoolShape shape = CheckPoolKeys(record, where);
    // Every entry is a member, so a count beyond the members cannot be met.
    if (shape.elements > record.size())
        Refuse(where, "\"NoOfElements\" " + std::to_string(shape.elements) + " is more than the entries present");
    std::vector<bool> taken;
    // The entry that attached a component of this type to each object slot, 0 for none.
    std::vector<unsigned> attached(objects.slots, 0);
    std::unordered_map<unsigned, Links> links;
    const std::vector<const json*> entries = NumberedEntries(record, "Data_", shape.elements);
    for (unsigned n = 1; n <= shape.elements; ++n)
    {
        const std::string name = "Data_" + std::to_string(n);
        if (!entries[n - 1])
            Refuse(where, Quoted(name) + " is missing");
        const std::string at = where + "." + name;
        const json& entry = *entries[n - 1];
        if (!entry.is_object())
            Refuse(at, "is not an object");
        const unsigned id = CheckSlotId(entry, at, shape, taken);
        // An object created later in a free or unused slot would take the component over,
        // and a second component of a type would leave its object without one.
        const unsigned owner = RequiredUnsigned(entry, at, "AttachedID");
        const std::string attachedId = "\"AttachedID\" " + std::to_string(owner);
        if (owner >= objects.slots)
            Refuse(at, attachedId + " is outside the object pool's " + std::to_string(objects.slots) + " slots");
        if (objects.IsFree(owner))
            Refuse(at, attachedId + " is a free object slot");
        if (owner >= objects.handedOut)
            Refuse(at, attachedId + " is an object slot the pool has not handed out");
        if (attached[owner] != 0)
            Refuse(at, attachedId + " already has a " + key + " in \"Data_" + std::to_string(attached[owner]) + "\"");
        attached[owner] = n;
        if (!isTransform)
            continue;
        // Creates an entry even for a transform with no parent or children, so the keys of links
        // are exactly the saved transform ids that CheckTransformLinks looks up.
        Links& link = links[id];
        const json& parent = Required(entry, at, "Parent");
        if (!parent.is_null())
        {
            const auto p = AsUnsigned(parent, at, "Parent");
            if (!p || *p >= shape.slots)
                Refuse(at, "\"Parent\" " + Describe(parent) + " is not a transform index");
            link.parent = *p;
        }
        const json& children = Required(entry, at, "Child");
        RequiredType(at, "Child", children.is_array(), "an array");
        for (const json& child : children)
        {
            const auto c = AsUnsigned(child, at, "Child");
            if (!c || *c >= shape.slots)
                Refuse(at, "\"Child\" " + Describe(child) + " is not a transform index");
            link.children.push_back(*c);
        }
    }
    // Has to wait for the whole record, since an entry may name a parent or child that is saved
    // after it.
    if (isTransform)
        CheckTransformLinks(links, where);
}

void CheckArchetypeAt(const json& document, const std::string& where, unsigned depth)
{
    // The root has depth 0, so depth 256 is accepted and 257 refused. Testing on entry bounds the
    // recursion before anything deeper is read.
    if (depth > kMaxArchetypeDepth)
        Refuse(where, "is nested deeper than " + std::to_string(kMaxArchetypeDepth) + " levels");
    if (!document.is_object())
        Refuse(where, "is not an object");
    RequiredType(where, "Enabled", Required(document, where, "Enabled").is_boolean(), "a boolean");
    RequiredType(where, "Name", Required(document, where, "Name").is_string(), "a string");
    RequiredUnsigned(document, where, "Tag");
    auto components = document.find("Components");
    if (components != document.end() && !components->is_object())
        Refuse(where, "\"Components\" is not an object");
    const unsigned count = RequiredUnsigned(document, where, "ChildCount");
    // Bounds the loop below by the document's real size, so a tiny document cannot ask for
    // billions of look-ups.
    if (count > document.size())
        Refuse(where, "\"ChildCount\" " + std::to_string(count) + " is more than the children present");
    for (unsigned i = 0; i < count; ++i)
    {
        // Children are numbered from 0, unlike level entries. A gap is skipped, and members
        // numbered at or above the count are not looked at.
        const std::string name = "Child_" + std::to_string(i);
        auto child = document.find(name);
        if (child != document.end())
            CheckArchetypeAt(*child, where + "." + name, depth + 1);
    }
}
}

std::uint64_t EntryNumber(const std::string& name, const std::string& prefix)
{
    // The length test comes first so that the character after the prefix exists. Barring a leading
    // zero gives each number a single spelling, so two members cannot claim the same entry. Ten
    // digits can exceed 32 bits, hence the 64-bit result.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] == '0' ||
        name.size() - prefix.size() > 10)
        return 0;
    std::uint64_t n = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i)
    {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        // "Data_12" goes from 1 to 1 * 10 + 2 = 12.
        n = n * 10 + unsigned(name[i] - '0');
    }
    return n;
}

std::vector<const json*> NumberedEntries(const json& object, const std::string& prefix, unsigned count)
{
    std::vector<const json*> entries(count, nullptr);
    // Iterator keys exist only for objects, so any other value yields the all-null list instead of
    // a library exception.
    if (count == 0 || !object.is_object())
        return entries;
    for (auto it = object.begin(); it != object.end(); ++it)
    {
        const std::uint64_t n = EntryNumber(it.key(), prefix);
        // Number n lands at position n - 1. The stored pointers refer into object and must not
        // outlive it or a change to it.
        if (n >= 1 && n <= count)
            entries[n - 1] = &*it;
    }
    return entries;
}

bool IsEmptyRecord(const json& record)
{
    // Covers null, {} and []. A number or string is not empty, so CheckRecord goes on to refuse it
    // as no object.
    return record.is_null() || ((record.is_object() || record.is_array()) && record.empty());
}

void CheckSection(const json& section, const std::vector<std::string>& typeKeys, const std::string& transformKey)
{
    if (!section.is_object())
        Refuse("GameObjectFactory", "is not an object");
    const PoolShape objects = CheckPoolKeys(section, "GameObjectFactory");
    CheckObjects(section, objects);

    auto factory = section.find("Factory");
    if (factory == section.end())
        return;
    if (!factory->is_object())
        Refuse("Factory", "is not an object");
    // Only the listed names are looked up, so other members of "Factory" pass unchecked, and a
    // listed type that is absent or empty is accepted.
    for (const std::string& key : typeKeys)
    {
        auto record = factory->find(key);
        if (record != factory->end() && !IsEmptyRecord(*record))
            CheckRecord(*record, key, objects, key == transformKey);
    }
}

void CheckArchetype(const json& document) { CheckArchetypeAt(document, "Archetype", 0); }
}
