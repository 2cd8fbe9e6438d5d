#pragma once

#include "System/Task/BaseTaskContainer.h"

#include <atomic>
#include <memory>

namespace OrvaneEngine
{
// The handler pools of one owner (a scheduler or a sync point), by the handler type's index
// (TypeIndexOf<TypeFamily::TaskHandler, Handler>). Look-ups and insertions are safe from many
// threads at once; entries are only added, and the map's destruction destroys every pool.
class TaskContainerMap
{
public:
    TaskContainerMap() = default;
    TaskContainerMap(const TaskContainerMap&) = delete;
    TaskContainerMap& operator=(const TaskContainerMap&) = delete;
    ~TaskContainerMap();

    // The pool stored under index, or null.
    BaseTaskContainer* Find(unsigned int index) const;
    // Stores container under index unless another thread stored one first; returns the one kept.
    BaseTaskContainer* Insert(unsigned int index, std::unique_ptr<BaseTaskContainer> container);

private:
    static constexpr unsigned int kChunk = 32;
    static constexpr unsigned int kChunks = 32;
    struct Chunk
    {
        std::atomic<BaseTaskContainer*> slots[kChunk] = {};
    };
    Chunk& ChunkOf(unsigned int index);

    std::atomic<Chunk*> m_chunks[kChunks] = {};
};
}
