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

void WorkerThreadLoop(TaskScheduler* scheduler, int /*index*/)
{
    while (scheduler->IfScheduling())
    {
        // GetTask is the empty check: one look at the queue per pass, one yield when empty.
        Task task = scheduler->GetTask();
        if (!task.GetHandler())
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
        scheduler->TaskFinished();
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
    m_tasks.clear();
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
    if (m_closed.load())
    {
        if (task.GetHandler() && task.GetContainer())
            task.GetContainer()->Release(task.GetHandler());
        return;
    }
    m_unfinished.fetch_add(1);
    m_tasks.push(task);
}

void TaskScheduler::DrainTasks()
{
    const bool workers = IfScheduling() && !m_threads.empty();
    while (m_unfinished.load() != 0)
    {
        if (workers)
        {
            std::this_thread::yield();
            continue;
        }
        Task task = GetTask();
        if (!task.GetHandler())
            continue;
        task.Execute();
        TaskFinished();
    }
    m_closed.store(true);
}

Task TaskScheduler::GetTask()
{
    Task task;
    while (!m_tasks.try_pop(task) && !m_tasks.empty())
    {
    }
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
