#pragma once

#include <cstdint>

// Every sound object handed out (system, sound, channel, group) is a handle:
// its address packs the owning system's serial, a slot index and the slot's
// generation, and is never dereferenced. A released system, a finished channel
// or a released sound leaves stale handles behind that simply stop matching.

namespace OrvaneEngine::SoundLayer
{
static_assert(sizeof(std::uintptr_t) == 8, "handles pack 64 bits into a pointer");

struct Handle
{
    static constexpr int kIndexBits = 16;
    static constexpr int kGenerationBits = 28;
    static constexpr int kSystemBits = 20;
    static constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr std::uint32_t kGenerationMask = (1u << kGenerationBits) - 1;
    static constexpr std::uint32_t kSystemMask = (1u << kSystemBits) - 1;

    std::uint32_t system = 0; // 0 never names a system
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    template <class T>
    T* As() const
    {
        const std::uint64_t bits = std::uint64_t(index & kIndexMask) |
                                   std::uint64_t(generation & kGenerationMask) << kIndexBits |
                                   std::uint64_t(system & kSystemMask) << (kIndexBits + kGenerationBits);
        return reinterpret_cast<T*>(static_cast<std::uintptr_t>(bits));
    }

    static Handle Of(const void* object)
    {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object));
        Handle h;
        h.index = std::uint32_t(bits) & kIndexMask;
        h.generation = std::uint32_t(bits >> kIndexBits) & kGenerationMask;
        h.system = std::uint32_t(bits >> (kIndexBits + kGenerationBits)) & kSystemMask;
        return h;
    }
};

// Base of the public sound types, which exist only as handles: never
// constructed, copied or destroyed.
struct HandleObject
{
    HandleObject() = delete;
    ~HandleObject() = delete;
    HandleObject(const HandleObject&) = delete;
    HandleObject& operator=(const HandleObject&) = delete;
};

// Generations run 1, 2, ... and skip 0, so a live handle is never null.
inline std::uint32_t NextGeneration(std::uint32_t generation)
{
    generation = (generation + 1) & Handle::kGenerationMask;
    return generation != 0 ? generation : 1;
}
}
