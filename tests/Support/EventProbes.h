#pragma once

#include "Core/Page.h"
#include "System/Event/Event.h"
#include "System/Event/EventListener.h"
#include "Support/Lines.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Events and listeners the event tests deliver to.
namespace OrvaneTest
{
struct PingEvent : OrvaneEngine::Event
{
    int value = 0;
    PingEvent() = default;
    explicit PingEvent(int v) : value(v) {}
};

struct PongEvent : OrvaneEngine::Event
{
    int value = 0;
    PongEvent() = default;
    explicit PongEvent(int v) : value(v) {}
};

// Only to show that delivery never goes by base class.
struct DerivedPingEvent : PingEvent
{
};

// Counts live objects and can be told to fail its next copies; the string makes a double
// destruction visible to the address sanitizer.
struct CountedEvent : OrvaneEngine::Event
{
    static inline int alive = 0;
    static inline bool failCopy = false;

    std::string text = "default";

    CountedEvent() { ++alive; }
    explicit CountedEvent(std::string t) : text(std::move(t)) { ++alive; }
    CountedEvent(const CountedEvent& o) : OrvaneEngine::Event(o), text(o.text)
    {
        if (failCopy)
            throw std::runtime_error("copy failed");
        ++alive;
    }
    ~CountedEvent() override { --alive; }
};

// Whether the pool slot of a posted event is handed out: the flag follows the event.
template <typename T>
bool InUse(T* event)
{
    return reinterpret_cast<typename Page<T, 64>::Data*>(event)->inUse;
}

// An owner that logs "<name>:<event>:<value>" and can run an action from its handler.
struct Probe
{
    std::string name;
    std::vector<std::string>* log;
    std::function<void()> onPing;
    OrvaneEngine::EventListener listener;

    Probe(std::string n, std::vector<std::string>* l) : name(std::move(n)), log(l) {}

    void Ping(PingEvent* e)
    {
        log->push_back(name + ":ping:" + std::to_string(e->value));
        if (onPing)
            onPing();
    }
    void Pong(PongEvent* e) { log->push_back(name + ":pong:" + std::to_string(e->value)); }
};
}
