/*
 * Keeps task pools in a two-level table that threads can read and extend without a lock. An index
 * picks a chunk and then a slot in it: with 32 of each, index 70 is slot 6 of chunk 2. Chunks are
 * made by the first insertion that needs them, and both levels are published by compare-and-swap
 * from null, so a stored pointer stays put until the destructor, which must run after the last
 * user is done.
 */
#include "System/Task/TaskContainerMap.h"

#include "Core/Assert.h"

namespace OrvaneEngine
{
TaskContainerMap::~TaskContainerMap()
{
    for (std::atomic<Chunk*>& entry : m_chunks)
        if (Chunk* chunk = entry.load(std::memory_order_acquire))
        {
            for (std::atomic<BaseTaskContainer*>& slot : chunk->slots)
                delete slot.load(std::memory_order_acquire);
            delete chunk;
        }
}

BaseTaskContainer* TaskContainerMap::Find(unsigned int index) const
{
    if (index >= kChunk * kChunks)
        return nullptr;
    const Chunk* chunk = m_chunks[index / kChunk].load(std::memory_order_acquire);
    return chunk ? chunk->slots[index % kChunk].load(std::memory_order_acquire) : nullptr;
}

TaskContainerMap::Chunk& TaskContainerMap::ChunkOf(unsigned int index)
{
    OE_ASSERT(index < kChunk * kChunks && "more task handler types than the pool map holds");
    std::atomic<Chunk*>& entry = m_chunks[index / kChunk];
    Chunk* chunk = entry.load(std::memory_order_acquire);
    if (!chunk)
    {
        auto made = std::make_unique<Chunk>();
        // On failure this loads the winner's chunk into chunk, and made frees the unused one.
        if (entry.compare_exchange_strong(chunk, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
            chunk = made.release();
    }
    return *chunk;
}

BaseTaskContainer* TaskContainerMap::Insert(unsigned int index, std::unique_ptr<BaseTaskContainer> container)
{
    std::atomic<BaseTaskContainer*>& slot = ChunkOf(index).slots[index % kChunk];
    BaseTaskContainer* existing = nullptr;
    if (slot.compare_exchange_strong(existing, container.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return container.release();
    return existing; // a lost race drops ours
}
}
