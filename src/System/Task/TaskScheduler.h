#pragma once

#include "Platform/PooledConcurrentQueue.h"
#include "System/Task/BaseTaskContainer.h"
#include "System/Task/Task.h"
#include "System/Task/TaskContainer.h"
#include "System/Task/TaskPriority.h"

#include <atomic>
#include <thread>
#include <type_traits>
#include <vector>

namespace OrvaneEngine
{
// Worker threads taking tasks from one shared lock-free FIFO. No dependencies, priorities
// or results: callers count completions themselves (sync points, events, done flags).
class TaskScheduler
{
public:
    TaskScheduler() = default;
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;
    ~TaskScheduler();

    // max(1, processors this process may run on - 2), or a positive ORVANE_WORKER_THREADS.
    static unsigned int GetDefaultNumOfThreads();
    // The logical processor worker `index` is pinned to.
    static unsigned int GetWorkerProcessor(unsigned int index) { return (index + 1) % 32; }

    // Starts exactly n workers (0 starts none) and pins each where the process may run.
    void CreateWorkerThreads(unsigned int n);
    // Workers finish their current task and are joined; queued tasks stay unrun.
    void DestroyThreads();
    // Returns once every queued task, and every task those queue, has run (on the workers,
    // or here when there are none). From then on no task is accepted: a submission only
    // hands its handler back. Shutdown calls it before anything the tasks use goes away.
    void DrainTasks();
    bool IfAcceptingTasks() const { return !m_closed.load(); }

    void AddTask(const Task& task, TaskPriority priority);

    // Queues object->function(arguments...) with a pooled handler holding copies of the arguments.
    // The function may be a base class's (&System::Update): the handler type still names Owner.
    template <typename Owner, typename... Args, typename Class>
        requires std::is_base_of_v<Class, Owner>
    void AddTask(Owner* object, void (Class::*function)(Args...), const std::decay_t<Args>&... arguments)
    {
        Push(AddMemberTask(m_containers, object, function, arguments...));
    }

    // The oldest queued task, or an empty one (null handler and container, priority 0).
    Task GetTask();
    bool IfAvailableTasks() const { return !m_tasks.empty(); }
    bool IfScheduling() const { return m_running.load(); }
    unsigned int GetNumOfThreads() const { return m_numOfThreads; }
    const TaskContainerMap& GetContainers() const { return m_containers; }

    // One unit of x is 0.1 s; negative (or not a number) returns at once.
    void SleepThread(float x);

    // Called by a worker when a task it took has returned.
    void TaskFinished() { m_unfinished.fetch_sub(1); }

private:
    void Push(const Task& task);

    std::vector<std::thread> m_threads;
    PooledConcurrentQueue<Task> m_tasks;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_closed{false};
    std::atomic<unsigned int> m_unfinished{0}; // queued or running
    unsigned int m_numOfThreads = 0;
    TaskContainerMap m_containers;
};

// The body of every worker; the index is informational.
void WorkerThreadLoop(TaskScheduler* scheduler, int index);
}
