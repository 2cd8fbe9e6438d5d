/*
 * Executes a queued task, releasing the handler only after its call, because release frees its
 * slot for reuse.
 */
#include "System/Task/Task.h"

#include "System/Task/BaseTaskContainer.h"
#include "System/Task/TaskHandlerFunction.h"

namespace OrvaneEngine
{
void Task::Execute()
{
    if (!m_handler)
        return;
    m_handler->Call();
    if (m_container)
        m_container->Release(m_handler);
}
}
