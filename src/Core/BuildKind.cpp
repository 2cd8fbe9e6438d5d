/*
 * Holds the process-wide build kind in a relaxed atomic, which orders no other memory between
 * threads.
 */
#include "Core/BuildKind.h"

#include <atomic>

namespace OrvaneEngine
{
namespace
{
std::atomic<BuildKind> g_buildKind{BuildKind::SharedLibrary};
}

BuildKind GetBuildKind() { return g_buildKind.load(std::memory_order_relaxed); }
void SetBuildKind(BuildKind kind) { g_buildKind.store(kind, std::memory_order_relaxed); }
}
