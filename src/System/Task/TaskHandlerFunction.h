#pragma once

#include <string>

namespace OrvaneEngine
{
// The body of a task; the pooled handlers derive from it.
class TaskHandlerFunction
{
public:
    virtual void Call() = 0;
    virtual ~TaskHandlerFunction() = default;
    virtual std::string GetName() const { return "Nothing"; }

    void Execute() { Call(); }
};
}
