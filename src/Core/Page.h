#pragma once

#include <cstddef>

// One block of N pooled slots: the paging unit of the event pools, the task-handler
// pools and the AABB tree's nodes. A new page holds N default-constructed values, none in use.
template <typename T, std::size_t N>
struct Page
{
    struct Data
    {
        T value{};
        bool inUse = false;
    };

    Data data[N];

    static constexpr std::size_t Size() { return N; }
    Data& operator[](std::size_t i) { return data[i]; }
    const Data& operator[](std::size_t i) const { return data[i]; }
};
