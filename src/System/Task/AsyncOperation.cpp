#include "System/Task/AsyncOperation.h"

#include "Core/BuildKind.h"

#include <algorithm>

namespace OrvaneEngine
{
AsyncOperation::~AsyncOperation()
{
    // A loader may be waiting for a proceed that will never come: joining could hang.
    if (m_loader.joinable())
        m_loader.detach();
}

void AsyncOperation::Initialize(Orvane* root)
{
    m_root = root;
    m_done.exchange(true);
}

float AsyncOperation::GetProgress() const
{
    const float progress = m_objectsLoaded ? m_progress : m_progress - 0.1f;
    return std::clamp(progress, 0.0f, 1.0f);
}

void AsyncOperation::Reset()
{
    m_proceed.exchange(false);
    m_done.exchange(false);
    m_objectsLoaded = false;
    // The library reports its load as nearly done from the start; the game counts up.
    m_progress = IsGameBuild() ? 0.0f : 1.0f;
}

void AsyncOperation::SwapThread(std::thread& other)
{
    Reset();
    m_loader.swap(other);
}
}
