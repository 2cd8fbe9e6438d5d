#include "System/Task/TaskScheduler.h"

#include "Platform/ThreadAffinity.h"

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
// A task that throws has left its work half done and its completion unsignalled: stop the
// process, but say why first.
[[noreturn]] void TaskFailed(const char* what)
{
    std::fprintf(stderr, "Task Error : %s\n", what);
    std::fflush(stderr);
    std::abort();
}
}

void WorkerThreadLoop(TaskScheduler* scheduler, int index)
{
    TaskScheduler::Count& finished = scheduler->FinishedBy(static_cast<unsigned int>(index));
    while (scheduler->IfScheduling())
    {
        // The pop is the empty check: one look at the queue per pass, one yield when empty.
        Task task;
        if (!scheduler->TakeTask(task))
        {
            std::this_thread::yield();
            continue;
        }
        try
        {
            task.Execute();
        }
        catch (const std::exception& e)
        {
            TaskFailed(e.what());
        }
        catch (...)
        {
            TaskFailed("unknown exception");
        }
        // After the handler went back to its pool: DrainTasks then sees the pool whole.
        finished.value.fetch_add(1, std::memory_order_release);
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

void TaskScheduler::Push(const Task& task)
{
    if (m_closed.load(std::memory_order_acquire))
    {
        if (task.GetHandler() && task.GetContainer())
            task.GetContainer()->Release(task.GetHandler());
        return;
    }
    // Counted before it can be taken, so the count of unfinished tasks never dips below.
    m_queued.value.fetch_add(1, std::memory_order_relaxed);
    m_tasks.Push(task);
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
