#pragma once

#include <cstddef>

namespace OrvaneEngine
{
// Visits every slot of the pages a pool has now, in index order, live or not. Pages
// appended meanwhile are left to the next walk, so a pass that creates elements ends.
template <typename Pool, typename F>
void WalkPagesOfNow(Pool& pool, F&& visit)
{
    auto& pages = pool.data();
    auto page = pages.begin();
    for (std::size_t n = pages.size(); n > 0; --n, ++page)
        for (auto& element : *page)
            visit(element);
}
}
