#include "Core/FifoBuffer.h"

#include <gtest/gtest.h>

using OrvaneEngine::FifoBuffer;

// The ring grows while its values wrap round the end of the storage, and when Reserve asks
// for more room: the oldest value still comes out first, every time.
TEST(FifoBuffer, OrderSurvivesWrappingAndGrowth)
{
    FifoBuffer<int> fifo;
    EXPECT_TRUE(fifo.Empty());
    int pushed = 0, popped = 0;
    for (int round = 0; round < 200; ++round)
    {
        // More in than out each round, so the head walks round the ring as it fills.
        for (int i = 0; i < 5; ++i)
            fifo.Push(pushed++);
        for (int i = 0; i < 3; ++i)
        {
            ASSERT_EQ(fifo.Front(), popped);
            ASSERT_EQ(fifo.Pop(), popped++);
        }
        if (round == 77)
            fifo.Reserve(fifo.Capacity() + 5); // an odd size: wrapping no longer lines up
        ASSERT_EQ(fifo.Size(), static_cast<std::size_t>(pushed - popped));
    }
    while (!fifo.Empty())
        ASSERT_EQ(fifo.Pop(), popped++);
    EXPECT_EQ(popped, pushed);
}

// Storage reserved up front is all a bounded stream ever uses; Clear keeps it.
TEST(FifoBuffer, ReservedRoomIsKeptAndReused)
{
    FifoBuffer<int> fifo;
    fifo.Reserve(8);
    for (int round = 0; round < 100; ++round)
    {
        for (int i = 0; i < 8; ++i)
            fifo.Push(i);
        for (int i = 0; i < 7; ++i)
            ASSERT_EQ(fifo.Pop(), i);
        fifo.Clear();
        ASSERT_TRUE(fifo.Empty());
    }
    EXPECT_EQ(fifo.Capacity(), 8u);
    fifo.Reserve(4); // never shrinks
    EXPECT_EQ(fifo.Capacity(), 8u);
}
