#pragma once

#include "System/Task/Task.h"
#include "System/Task/TaskContainer.h"

#include <cstddef>
#include <type_traits>
#include <vector>

namespace OrvaneEngine
{
class TaskScheduler;

// The frame's barrier: stored tasks go to the scheduler once enough arrivals are counted.
// Used from the main thread only; the released tasks hand their handlers back to this
// sync point's own pools from the workers.
class SyncPoint
{
public:
    SyncPoint() = default;
    SyncPoint(const SyncPoint&) = delete;
    SyncPoint& operator=(const SyncPoint&) = delete;

    void SetTaskScheduler(TaskScheduler* scheduler) { m_scheduler = scheduler; }
    void SetDoneCount(unsigned int count) { m_doneCount = count; }
    unsigned int GetDoneCount() const { return m_doneCount; }
    unsigned int GetCounter() const { return m_counter; }
    void IncrementCounter() { ++m_counter; }
    bool Ready() const { return m_counter >= m_doneCount; }

    // When ready: queues the tasks not yet released and resets the counter. A task is
    // released once per fill, since its handler goes back to the pool after it ran.
    void Run();
    // Empties the list, keeping its storage; unreleased handlers stay taken in their pools.
    void ClearTasks();

    // Stores object->function(arguments...) with a handler from this sync point's pools.
    // The function may be a base class's (&System::Update): the handler type still names Owner.
    template <typename Owner, typename... Args, typename Class>
        requires std::is_base_of_v<Class, Owner>
    void AddTask(Owner* object, void (Class::*function)(Args...), const std::decay_t<Args>&... arguments)
    {
        AddMemberTask(m_containers, [this](const Task& task) { m_tasks.push_back(task); }, object, function,
                      arguments...);
    }

    const std::vector<Task>& GetTasks() const { return m_tasks; }
    const TaskContainerMap& GetContainers() const { return m_containers; }

private:
    unsigned int m_counter = 0;
    unsigned int m_doneCount = 0;
    std::vector<Task> m_tasks;
    TaskScheduler* m_scheduler = nullptr;
    TaskContainerMap m_containers;
    std::size_t m_released = 0; // m_tasks[0, m_released) have gone to the scheduler
};
}
