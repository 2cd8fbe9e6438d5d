#pragma once

// Fatal assertions stay on in every build: a broken invariant stops the
// program with the condition's own text, whatever NDEBUG says.

namespace OrvaneEngine
{
[[noreturn]] void AssertFailed(const char* condition, const char* file, int line) noexcept;
}

#define OE_ASSERT(condition)                                                        \
    ((condition) ? static_cast<void>(0)                                             \
                 : ::OrvaneEngine::AssertFailed(#condition, __FILE__, __LINE__))
