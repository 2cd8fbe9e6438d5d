#pragma once

namespace OrvaneTest
{
// The next allocation made on the calling thread throws std::bad_alloc; later ones succeed.
// Only this test program replaces the allocator, so the others keep the sanitizers' own.
void FailNextAllocation();
bool AllocationStillArmed();
}
