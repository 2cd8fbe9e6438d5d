#pragma once

#include "Core/TypeInfo.h"
#include "Platform/ConcurrentUnorderedMap.h"

#include <memory>

namespace OrvaneEngine
{
class TaskHandlerFunction;

// A pool of task handlers; the worker hands each handler back here after it ran.
class BaseTaskContainer
{
public:
    virtual void Release(TaskHandlerFunction* handler) = 0;
    virtual ~BaseTaskContainer() = default;
};

// Handler pools by handler type. Entries are only added; the owner's destruction frees them.
using TaskContainerMap = ConcurrentUnorderedMap<TypeInfo, std::unique_ptr<BaseTaskContainer>, TypeInfoHasher>;
}
