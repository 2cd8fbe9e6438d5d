#pragma once

#include "Core/RingQueue.h"
#include "System/Task/Task.h"
#include "System/Task/TaskContainer.h"
#include "System/Task/TaskContainerMap.h"
#include "System/Task/TaskPriority.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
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
    // Queues tasks[0, count) as that many AddTask calls in a row would, in one burst.
    void AddTasks(const Task* tasks, std::size_t count);

    // Queues object->function(arguments...) with a pooled handler holding copies of the arguments.
    // The function may be a base class's (&System::Update): the handler type still names Owner.
    template <typename Owner, typename... Args, typename Class>
        requires std::is_base_of_v<Class, Owner>
    void AddTask(Owner* object, void (Class::*function)(Args...), const std::decay_t<Args>&... arguments)
    {
        AddMemberTask(m_containers, [this](const Task& task) { Push(task); }, object, function, arguments...);
    }

    // The oldest queued task, or an empty one (null handler and container, priority 0). The
    // task is the caller's from then on: DrainTasks no longer waits for it.
    Task GetTask();
    bool IfAvailableTasks() const { return !m_tasks.Empty(); }
    bool IfScheduling() const { return m_running.load(); }
    unsigned int GetNumOfThreads() const { return m_numOfThreads; }
    const TaskContainerMap& GetContainers() const { return m_containers; }

    // One unit of x is 0.1 s; negative (or not a number) returns at once.
    void SleepThread(float x);

private:
    friend void WorkerThreadLoop(TaskScheduler* scheduler, int index);

    // A count that one thread (mostly) adds to, on a line of its own.
    struct alignas(64) Count
    {
        std::atomic<std::uint64_t> value{0};
    };

    void Push(const Task& task) { Push(&task, 1); }
    void Push(const Task* tasks, std::size_t count);
    // The workers' and DrainTasks' way to take a task: it counts as finished only once it
    // has run (FinishedBy), so DrainTasks waits for it.
    bool TakeTask(Task& task) { return m_tasks.TryPop(task); }
    Count& FinishedBy(unsigned int worker) { return m_finished[worker % kFinishedCounts]; }
    // Tasks queued or running on a worker. The finished counts are read before the queued one:
    // each only grows, and a task is counted queued before it can finish, so a 0 means that at
    // one moment nothing was queued or running.
    std::uint64_t Unfinished() const;

    static constexpr unsigned int kFinishedCounts = 16;

    std::vector<std::thread> m_threads;
    // The workers take neighbouring tasks at the same moment: a line per task.
    RingQueue<Task, 64> m_tasks;
    std::atomic<bool> m_running{true};
    unsigned int m_numOfThreads = 0;
    TaskContainerMap m_containers;
    // Submitters count what they queue; each worker counts what it ran on a line of its own,
    // so no line is shared per task between the submitting thread and the workers.
    Count m_queued;
    std::atomic<bool> m_closed{false};
    Count m_finished[kFinishedCounts];
    Count m_taken; // tasks taken with GetTask, finished as far as this scheduler is concerned
};

// The body of every worker; the index is informational.
void WorkerThreadLoop(TaskScheduler* scheduler, int index);
}
