#include "System/Task/SyncPoint.h"

#include "Core/Assert.h"
#include "System/Task/TaskScheduler.h"

namespace OrvaneEngine
{
void SyncPoint::Run()
{
    if (m_counter < m_doneCount)
        return;
    if (m_released < m_tasks.size())
    {
        OE_ASSERT(m_scheduler != nullptr);
        for (std::size_t i = m_released; i < m_tasks.size(); ++i)
            m_scheduler->AddTask(m_tasks[i], TaskPriority::Normal);
        m_released = m_tasks.size();
    }
    m_counter = 0;
}

void SyncPoint::ClearTasks()
{
    m_tasks.clear();
    m_released = 0;
}
}
