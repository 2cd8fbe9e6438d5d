/*
 * Hands out numbers from one table per family, under a single lock shared by both.
 */
#include "Core/TypeIndex.h"

#include "Core/TypeInfo.h"

#include <mutex>
#include <unordered_map>

namespace OrvaneEngine
{
unsigned int RegisterTypeIndex(TypeFamily family, const std::type_info& type)
{
    static std::mutex mutex;
    static std::unordered_map<TypeInfo, unsigned int, TypeInfoHasher> numbers[2];
    std::lock_guard<std::mutex> lock(mutex);
    auto& table = numbers[static_cast<int>(family)];
    // The size is read before the insertion, so a family's first type gets 0.
    return table.try_emplace(TypeInfo(type), static_cast<unsigned int>(table.size())).first->second;
}
}
