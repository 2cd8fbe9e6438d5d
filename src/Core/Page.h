#pragma once

#include <cstddef>

// One block of N pooled slots: the paging unit of the event pools, the task-handler
// pools and the AABB tree's nodes. A new page holds N default-constructed values, none in use.
// A page starts on a cache line and the flag may take the value's tail padding, so a value
// that ends in padding keeps its own size: a 64-byte one fills exactly one line per slot.
template <typename T, std::size_t N>
struct alignas(64) Page
{
    struct Data
    {
        [[no_unique_address]] T value{};
        bool inUse = false;
    };

    Data data[N];

    static constexpr std::size_t Size() { return N; }
    Data& operator[](std::size_t i) { return data[i]; }
    const Data& operator[](std::size_t i) const { return data[i]; }
};
