#pragma once

#include "Core/Json.h"

#include <optional>
#include <string>

// What the readers of the per-system settings document share: a hand-edited file may hold
// anything, and an entry that cannot be used is dropped whole, with one line, while the rest
// of the file still reads.
namespace OrvaneEngine::SettingsEntry
{
// The value when it is a number a float holds: finite and within the float range.
std::optional<float> Float(const json& value);
// The value when it is a whole, non-negative number that fits 32 bits.
std::optional<unsigned> Unsigned(const json& value);
std::optional<bool> Bool(const json& value);

// One line naming the dropped entry and why ("Settings : <entry> dropped: <why>"). Counted,
// so that the root keeps the file aside before it writes over it.
void Drop(const std::string& entry, const std::string& why);
// Entries dropped since the process started.
unsigned DroppedCount();

// "\"key\"", as the lines name keys.
std::string Quoted(const std::string& key);
// A value as a line shows it; never throws.
std::string Shown(const json& value);
}
