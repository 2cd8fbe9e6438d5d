#pragma once

#include "Core/Json.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace OrvaneEngine
{
// A level section or archetype document whose structure cannot be loaded safely. The text
// is one line saying where and what; the caller adds the file name.
struct MalformedLevel : public std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Checks outside input before any pool is changed, so that the loaders can trust the
// counters, ids and links they read. Components' own settings are not checked here: they
// keep their per-type fallbacks.
namespace LevelValidator
{
// No pool in a file may claim more slots than this (about 16 million game objects' worth
// of memory would otherwise be allocated on the word of a few bytes).
inline constexpr unsigned kMaxPages = 1u << 14;
// Archetype trees are read recursively.
inline constexpr unsigned kMaxArchetypeDepth = 256;

// A "GameObjectFactory" section. typeKeys are the component record names the loader reads;
// transformKey is the one whose "Parent" and "Child" links are checked.
void CheckSection(const json& section, const std::vector<std::string>& typeKeys, const std::string& transformKey);

// An archetype document with its children.
void CheckArchetype(const json& document);

// n for "<prefix>n" in decimal without leading zeros; 0 when the name is not of that form.
// The loaders read the entries ("Obj_<n>", "Data_<n>") the checks passed by this rule.
std::uint64_t EntryNumber(const std::string& name, const std::string& prefix);
// The members "<prefix>1" to "<prefix>count" of an object by number, null where one is
// missing, in one pass over the members: a look-up per number would search each time.
std::vector<const json*> NumberedEntries(const json& object, const std::string& prefix, unsigned count);
// A record with nothing in it, which the loaders treat as absent.
bool IsEmptyRecord(const json& record);
}
}
