#pragma once

#include "System/Event/Event.h"

#include <string>
#include <utility>

namespace OrvaneEngine
{
// A script asked for a level by name; the game program's root loads it.
struct ToLoadEvent : Event
{
    std::string m_name;

    ToLoadEvent() = default;
    explicit ToLoadEvent(std::string name) : m_name(std::move(name)) {}
};

// As ToLoadEvent, for an asynchronous load.
struct ToLoadAsyncEvent : Event
{
    std::string m_name;

    ToLoadAsyncEvent() = default;
    explicit ToLoadAsyncEvent(std::string name) : m_name(std::move(name)) {}
};

struct LevelLoadedEvent : Event
{
};

// The loader thread has read the level's game objects.
class AsyncGameObjectLoadedEvent : public Event
{
};

// The loader thread was told to proceed: the buffer swap becomes pending.
class AsyncSwapBuffersEvent : public Event
{
};

// Never posted: the asynchronous operation sets its proceed flag directly.
class ProceedAsyncEvent : public Event
{
};
}
