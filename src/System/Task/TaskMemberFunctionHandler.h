#pragma once

#include "System/Task/TaskHandlerFunction.h"

#include <string>
#include <tuple>
#include <type_traits>

namespace OrvaneEngine
{
// A pooled call of a member function: the object is borrowed, the arguments are copies
// taken at submission, so the caller may change or drop its own values afterwards.
// A cache line each: the workers running neighbouring handlers of a page, and the submitter
// filling the next one, never write to the same line.
template <typename Owner, typename... Args>
class alignas(64) TaskMemberFunctionHandler final : public TaskHandlerFunction
{
public:
    using Function = void (Owner::*)(Args...);

    // Pages are pre-built with empty handlers: null object and function, zeroed arguments.
    TaskMemberFunctionHandler() = default;
    TaskMemberFunctionHandler(Owner* object, Function function, const std::decay_t<Args>&... arguments)
        : m_object(object), m_function(function), m_arguments(arguments...)
    {
    }
    TaskMemberFunctionHandler(const TaskMemberFunctionHandler&) = default;
    TaskMemberFunctionHandler& operator=(const TaskMemberFunctionHandler&) = default;

    // A pointer to a virtual member dispatches on the object's dynamic type.
    void Call() override
    {
        std::apply([this](auto&... arguments) { (m_object->*m_function)(arguments...); }, m_arguments);
    }
    ~TaskMemberFunctionHandler() override = default;
    std::string GetName() const override { return {}; }

private:
    Owner* m_object = nullptr;
    Function m_function = nullptr;
    std::tuple<std::decay_t<Args>...> m_arguments{};
};
}
