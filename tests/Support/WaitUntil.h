#pragma once

#include <chrono>
#include <thread>

namespace OrvaneTest
{
// Spins until done() holds or the deadline passes, so a lost task fails a test instead of hanging it.
template <typename Done>
bool WaitUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}
}
