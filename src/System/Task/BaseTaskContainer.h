#pragma once

namespace OrvaneEngine
{
class TaskHandlerFunction;

// A pool of task handlers; the worker hands each handler back here after it ran.
class BaseTaskContainer
{
public:
    virtual void Release(TaskHandlerFunction* handler) = 0;
    virtual ~BaseTaskContainer() = default;
};
}
