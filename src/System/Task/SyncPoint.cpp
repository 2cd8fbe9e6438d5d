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
        // In list order, as one burst: the workers see the whole release at once.
        m_scheduler->AddTasks(m_tasks.data() + m_released, m_tasks.size() - m_released);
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
