#pragma once

#include "Core/TypeInfo.h"
#include "Platform/LuaBind/LuaRef.h"
#include "System/Script/GenericObject.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace OrvaneEngine
{
// The value of one exposed script variable and the type it holds. The kinds a script
// declares hold std::string, int, float, bool, Vec3, OGameObjectHandler or a resource
// pointer (Material*, Model*, Audio*, Font*, Texture*); GameObject* is understood too.
class ExposeVariable
{
public:
    // Of no kind: it holds a pointer to itself, which nothing reads.
    ExposeVariable() : m_value(std::in_place_type<ExposeVariable*>, this), m_type(typeid(ExposeVariable)) {}
    template <typename T>
        requires(!std::is_same_v<std::decay_t<T>, ExposeVariable>)
    explicit ExposeVariable(T value) : m_value(std::in_place_type<T>, std::move(value)), m_type(typeid(T))
    {
    }

    TypeInfo GetExposeType() const { return m_type; }
    // The held value when it is a T; null otherwise.
    template <typename T>
    T* Get() const
    {
        return m_value.Get<T>();
    }

    GenericObject m_value;
    TypeInfo m_type;
};

// Variable name to value, and script name to its variables; both by name.
using ExposeVariableMap = std::map<std::string, ExposeVariable, std::less<>>;
using ExposeVariableTable = std::map<std::string, ExposeVariableMap, std::less<>>;

// Sets the field name of a script's table to the held value.
using ExposeWriter = void (*)(LuaBind::LuaRef& environment, const std::string& name, GenericObject& value);

// The writer of one held type: the value itself, a copy of a vector or handle, or a resource
// as its script class (nil when null).
template <typename T>
void WriteExposeVariable(LuaBind::LuaRef& environment, const std::string& name, GenericObject& value)
{
    T* held = value.Get<T>();
    if (!held)
        throw std::logic_error("the exposed variable " + name + " holds another type than its writer's");
    environment.Set(name, *held);
}

// A GameObject variable read as an object's name, resolved after the load.
struct PendingObjectVariable
{
    std::string script;
    std::string variable;
    std::string object;
};

// A resource variable whose resource was not loaded when it was read.
struct PendingResourceVariable
{
    std::string resource;
    std::string script;
    std::string variable;
};
}
