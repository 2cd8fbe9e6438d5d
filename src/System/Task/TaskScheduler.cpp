#include "System/Task/TaskScheduler.h"

#include "Core/CpuPause.h"
#include "Platform/ThreadAffinity.h"
#include "System/Task/BaseTaskContainer.h"
#include "System/Task/TaskHandlerFunction.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace OrvaneEngine
{
namespace
{
// Looks a worker takes, a pause apart, before it starts yielding: about ten microseconds,
// enough to bridge the gap between two bursts of a frame.
constexpr unsigned int kIdlePolls = 300;

// A task that throws has left its work half done and its completion unsignalled: stop the
// process, but say why first.
[[noreturn]] void TaskFailed(const char* what)
{
    std::fprintf(stderr, "Task Error : %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// The handlers a worker ran and has not handed back yet, returned to their pool in batches:
// workers finishing tasks at the same moment would otherwise all fight over the pool's free
// list, once per task. A batch goes back when it is full, when the next handler comes from
// another pool, and whenever the worker finds the queue empty; only then are its tasks
// counted as finished, so DrainTasks still finds every pool whole.
class ReleasedHandlers
{
public:
    explicit ReleasedHandlers(std::atomic<std::uint64_t>& finished) : m_finished(finished) {}
    ReleasedHandlers(const ReleasedHandlers&) = delete;
    ReleasedHandlers& operator=(const ReleasedHandlers&) = delete;
    ~ReleasedHandlers() { Flush(); }

    // A task taken from the queue has run; its handler (if any) goes back later.
    void Ran(const Task& task)
    {
        if (task.GetHandler() && task.GetContainer())
        {
            // The batch so far goes first: a flush counts only tasks whose handlers it returns.
            if (task.GetContainer() != m_pool || m_count == kBatch)
                Flush();
            m_pool = task.GetContainer();
            m_handlers[m_count++] = task.GetHandler();
        }
        ++m_ran;
    }

    void Flush()
    {
        if (m_count > 0)
            m_pool->ReleaseAll(m_handlers, m_count);
        m_count = 0;
        if (m_ran > 0)
            m_finished.fetch_add(m_ran, std::memory_order_release);
        m_ran = 0;
    }

private:
    static constexpr std::size_t kBatch = 32;
    std::atomic<std::uint64_t>& m_finished;
    BaseTaskContainer* m_pool = nullptr;
    TaskHandlerFunction* m_handlers[kBatch];
    std::size_t m_count = 0;
    std::uint64_t m_ran = 0;
};
}

void WorkerThreadLoop(TaskScheduler* scheduler, int index)
{
    ReleasedHandlers released(scheduler->FinishedBy(static_cast<unsigned int>(index)).value);
    unsigned int idlePolls = 0;
    while (scheduler->IfScheduling())
    {
        // The pop is the empty check. A worker that just ran out of work looks again at once
        // for a short while, since the rest of a burst is usually microseconds away and a
        // yield on a busy machine can cost a whole time slice; after that it yields once per look.
        Task task;
        if (!scheduler->TakeTask(task))
        {
            if (idlePolls == 0)
                released.Flush();
            if (idlePolls < kIdlePolls)
            {
                ++idlePolls;
                CpuPause();
            }
            else
                std::this_thread::yield();
            continue;
        }
        idlePolls = 0;
        // Task::Execute with the release held back: the call, then the handler to its pool.
        if (TaskHandlerFunction* handler = task.GetHandler())
        {
            try
            {
                handler->Call();
            }
            catch (const std::exception& e)
            {
                TaskFailed(e.what());
            }
            catch (...)
            {
                TaskFailed("unknown exception");
            }
        }
        released.Ran(task);
    }
}

TaskScheduler::~TaskScheduler()
{
    // The owner joins the workers first; if it did not, do it here rather than let a
    // running worker outlive the queue and the pools it reads.
    m_running.store(false);
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
}

unsigned int TaskScheduler::GetDefaultNumOfThreads()
{
    if (const char* text = std::getenv("ORVANE_WORKER_THREADS"))
    {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && errno == 0 && value > 0 && value <= 1024)
            return static_cast<unsigned int>(value);
    }
    const unsigned int processors = ThreadAffinity::AllowedProcessorCount();
    return processors > 3 ? processors - 2 : 1u;
}

void TaskScheduler::CreateWorkerThreads(unsigned int n)
{
    for (unsigned int i = 0; i < n; ++i)
    {
        m_threads.emplace_back(WorkerThreadLoop, this, static_cast<int>(i));
        // Pinned only where the process may run; elsewhere the worker stays unpinned.
        ThreadAffinity::PinToProcessor(m_threads.back(), GetWorkerProcessor(i));
    }
    m_numOfThreads = n;
}

void TaskScheduler::DestroyThreads()
{
    m_running.store(false);
    for (std::thread& thread : m_threads)
        thread.join();
}

void TaskScheduler::AddTask(const Task& task, TaskPriority /*priority*/)
{
    Push(task);
}

void TaskScheduler::AddTasks(const Task* tasks, std::size_t count)
{
    Push(tasks, count);
}

void TaskScheduler::Push(const Task* tasks, std::size_t count)
{
    if (m_closed.load(std::memory_order_acquire))
    {
        for (std::size_t i = 0; i < count; ++i)
            if (tasks[i].GetHandler() && tasks[i].GetContainer())
                tasks[i].GetContainer()->Release(tasks[i].GetHandler());
        return;
    }
    // Counted before they can be taken, so the count of unfinished tasks never dips below.
    m_queued.value.fetch_add(count, std::memory_order_relaxed);
    m_tasks.PushAll(tasks, count);
}

std::uint64_t TaskScheduler::Unfinished() const
{
    std::uint64_t finished = m_taken.value.load(std::memory_order_acquire);
    for (const Count& count : m_finished)
        finished += count.value.load(std::memory_order_acquire);
    return m_queued.value.load(std::memory_order_acquire) - finished;
}

void TaskScheduler::DrainTasks()
{
    const bool workers = IfScheduling() && !m_threads.empty();
    while (Unfinished() != 0)
    {
        if (workers)
        {
            std::this_thread::yield();
            continue;
        }
        Task task;
        if (!TakeTask(task))
            continue;
        task.Execute();
        m_taken.value.fetch_add(1, std::memory_order_release);
    }
    m_closed.store(true, std::memory_order_release);
}

Task TaskScheduler::GetTask()
{
    Task task;
    while (!m_tasks.TryPop(task))
        if (m_tasks.Empty())
            return Task();
    m_taken.value.fetch_add(1, std::memory_order_release);
    return task;
}

void TaskScheduler::SleepThread(float x)
{
    if (!(x >= 0.0f))
        return;
    // floor(x * 1e8) nanoseconds, counted in 64 bits so long sleeps do not wrap.
    const float nanoseconds = std::floor(x * 100000000.0f);
    const std::uint64_t count =
        nanoseconds >= 9.0e18f ? std::uint64_t(9000000000000000000ull) : static_cast<std::uint64_t>(nanoseconds);
    if (count > 0)
        std::this_thread::sleep_for(std::chrono::nanoseconds(count));
}
}
