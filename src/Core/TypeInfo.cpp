/*
 * Builds a type's readable name by demangling; the buffer is malloc'ed, hence the free deleter,
 * and a failure falls back to the raw name.
 */
#include "Core/TypeInfo.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace OrvaneEngine
{
std::string TypeInfo::GetTypeName() const
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(m_info->name(), nullptr, nullptr, &status), &std::free);
    return std::string("class ") + (status == 0 ? demangled.get() : m_info->name());
}
}
