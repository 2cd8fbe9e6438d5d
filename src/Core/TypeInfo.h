#pragma once

#include <cstddef>
#include <string>
#include <typeinfo>

namespace OrvaneEngine
{
// Run-time type identifier: the key of every table indexed by type.
class TypeInfo
{
public:
    TypeInfo(const std::type_info& info) : m_info(&info) {}

    bool operator==(const TypeInfo& o) const { return *m_info == *o.m_info; }
    bool operator!=(const TypeInfo& o) const { return !(*this == o); }
    bool operator<(const TypeInfo& o) const { return m_info->before(*o.m_info); }

    const std::type_info& GetTypeInfo() const { return *m_info; }
    // "class OrvaneEngine::Transform" on every compiler: level files and messages use it.
    std::string GetTypeName() const;

private:
    const std::type_info* m_info;
};

struct TypeInfoHasher
{
    std::size_t operator()(const TypeInfo& t) const { return t.GetTypeInfo().hash_code(); }
};
}
