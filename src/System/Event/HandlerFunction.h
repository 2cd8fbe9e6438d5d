#pragma once

namespace OrvaneEngine
{
class Event;

// A listener's handler for one event type.
class HandlerFunction
{
public:
    virtual void Call(Event* event) = 0;
    virtual ~HandlerFunction() = default;
    // A new heap copy that the caller owns.
    virtual HandlerFunction* Clone() const = 0;

    void Execute(Event* event) { Call(event); }
};
}
