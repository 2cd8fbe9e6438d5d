#pragma once

#include "System/Event/Event.h"

#include <string>
#include <utility>

namespace OrvaneEngine
{
class PauseEvent : public Event
{
};

class UnpauseEvent : public Event
{
};

// Named, for every script that asked for custom events; scripts filter with CheckEvent.
class CustomEvent : public Event
{
public:
    std::string m_name;

    CustomEvent() = default;
    explicit CustomEvent(std::string name) : m_name(std::move(name)) {}

    // Byte-wise and case-sensitive; nothing is trimmed or matched as a pattern.
    bool CheckEvent(std::string name) const { return m_name == name; }
};

// Named, for the scripts of one object.
class PrivateCustomEvent : public Event
{
public:
    std::string m_name;

    PrivateCustomEvent() = default;
    explicit PrivateCustomEvent(std::string name) : m_name(std::move(name)) {}

    bool CheckEvent(std::string name) const { return m_name == name; }
};
}
