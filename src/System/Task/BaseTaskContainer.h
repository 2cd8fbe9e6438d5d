#pragma once

#include <cstddef>

namespace OrvaneEngine
{
class TaskHandlerFunction;

// A pool of task handlers; the worker hands each handler back here after it ran.
class BaseTaskContainer
{
public:
    virtual void Release(TaskHandlerFunction* handler) = 0;
    virtual ~BaseTaskContainer() = default;
    // Release of each handler in turn; a pool may take the whole batch at once.
    virtual void ReleaseAll(TaskHandlerFunction* const* handlers, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            Release(handlers[i]);
    }
};
}
