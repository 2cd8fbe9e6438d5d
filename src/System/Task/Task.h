#pragma once

namespace OrvaneEngine
{
class TaskHandlerFunction;
class BaseTaskContainer;

// A unit of work as the queue carries it: the handler to run and the pool it returns to.
// Owns neither; copied by value into and out of the queue.
class Task
{
public:
    Task() = default;
    Task(TaskHandlerFunction* handler, BaseTaskContainer* container) : m_handler(handler), m_container(container) {}

    // Runs the handler, then hands it back to its pool. An empty task does nothing.
    void Execute();

    TaskHandlerFunction* GetHandler() const { return m_handler; }
    BaseTaskContainer* GetContainer() const { return m_container; }
    unsigned int GetPriority() const { return m_priority; }
    void SetPriority(unsigned int priority) { m_priority = priority; }

private:
    TaskHandlerFunction* m_handler = nullptr;
    BaseTaskContainer* m_container = nullptr;
    unsigned int m_priority = 0; // carried along; nothing orders by it
};
}
