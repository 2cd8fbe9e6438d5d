#pragma once

namespace OrvaneEngine
{
// Accepted by TaskScheduler::AddTask and ignored: the scheduler runs tasks in FIFO order.
enum class TaskPriority : unsigned int
{
    Low,
    Normal,
    High
};
}
