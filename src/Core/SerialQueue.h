#pragma once

#include <atomic>
#include <type_traits>
#include <utility>

namespace OrvaneEngine
{
// A FIFO with one pushing side and one popping side. Each side may pass from thread to thread
// but is never used by two at once: its owner orders the calls (a lock, or a single thread).
// That is all the queue relies on, so a push or a pop is a few plain accesses and one
// release or acquire, on the value's own line: each value carries its ready stamp, so the
// two sides share no counter, and the popping side only reads the values' lines (the stamp
// is the block's round, so nothing has to be reset). Values live in blocks that go back to
// the pushing side once read: a steady stream allocates nothing once the blocks cover the
// peak backlog.
template <typename T, unsigned int BlockSize = 60>
class SerialQueue
{
    static_assert(std::is_trivially_copyable_v<T>, "values are copied as bytes between threads");

public:
    SerialQueue() : m_tail(new Block), m_head(m_tail) {}
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;
    ~SerialQueue()
    {
        for (Block* block = m_head; block;)
            delete std::exchange(block, block->next.load(std::memory_order_relaxed));
        DeleteFreeList(m_spare);
        DeleteFreeList(m_returned.load(std::memory_order_acquire));
    }

    // Pushing side.
    void Push(const T& value)
    {
        if (m_tailCount == BlockSize)
        {
            Block* block = TakeBlock();
            m_tail->next.store(block, std::memory_order_release);
            m_tail = block;
            m_tailCount = 0;
        }
        Entry& entry = m_tail->entries[m_tailCount++];
        entry.value = value;
        entry.stamp.store(m_tail->round, std::memory_order_release);
    }

    // Popping side.
    bool TryPop(T& out)
    {
        Entry* entry = Front();
        if (!entry)
            return false;
        out = entry->value;
        ++m_headIndex;
        return true;
    }
    bool Empty() { return Front() == nullptr; }

private:
    struct Entry
    {
        T value;
        std::atomic<unsigned int> stamp{0}; // the round of the block's last push here
    };
    struct Block
    {
        Entry entries[BlockSize];
        std::atomic<Block*> next{nullptr}; // set before the first value after a full block
        Block* nextFree = nullptr;
        // Goes up each time the pushing side takes the block again, before it is linked, so
        // the stamps of the last round read as not ready.
        unsigned int round = 1;
    };

    // Popping side: the oldest value if it is ready, moving on to the next block (and handing
    // the read one back) when this one is done.
    Entry* Front()
    {
        if (m_headIndex == BlockSize)
        {
            Block* next = m_head->next.load(std::memory_order_acquire);
            if (!next)
                return nullptr;
            Block* done = std::exchange(m_head, next);
            m_headIndex = 0;
            m_headRound = next->round;
            done->nextFree = m_returned.load(std::memory_order_relaxed);
            while (!m_returned.compare_exchange_weak(done->nextFree, done, std::memory_order_release,
                                                     std::memory_order_relaxed))
            {
            }
        }
        Entry& entry = m_head->entries[m_headIndex];
        return entry.stamp.load(std::memory_order_acquire) == m_headRound ? &entry : nullptr;
    }

    // Pushing side: a block the popping side handed back, or a new one.
    Block* TakeBlock()
    {
        if (!m_spare)
            m_spare = m_returned.exchange(nullptr, std::memory_order_acquire);
        if (!m_spare)
            return new Block;
        Block* block = std::exchange(m_spare, m_spare->nextFree);
        block->next.store(nullptr, std::memory_order_relaxed);
        ++block->round;
        return block;
    }

    static void DeleteFreeList(Block* block)
    {
        while (block)
            delete std::exchange(block, block->nextFree);
    }

    // Each side's fields on their own line, so the two sides share only the values.
    alignas(64) Block* m_tail;
    unsigned int m_tailCount = 0;
    Block* m_spare = nullptr;
    alignas(64) Block* m_head;
    unsigned int m_headIndex = 0;
    unsigned int m_headRound = 1; // m_head's round
    alignas(64) std::atomic<Block*> m_returned{nullptr};
};
}
