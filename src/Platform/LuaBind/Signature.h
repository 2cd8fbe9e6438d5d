/*
 * Maps the types of a bound C++ signature to ScriptType values and writes them into a RecordEntry.
 * Signature takes a function pointer type apart, ParameterType and ResultType sort each type into
 * text, builtin or object, and BuiltinType and ObjectType fill in the details. The branches are
 * chosen at compile time. Object types point to the ClassInfo from ClassOf, which must outlive the
 * record.
 */
#pragma once

#include <charconv>
#include <string>
#include <type_traits>
#include <vector>

#include "Platform/LuaBind/Record.h"
#include "Platform/LuaBind/Stack.h"

// The script types of bound C++ signatures, for the registration record. They follow the
// rules of Arg (parameters) and PushResult (results).
namespace OrvaneEngine::LuaBind::Detail
{
template <class T>
ScriptType BuiltinType()
{
    using D = std::remove_cv_t<T>;
    ScriptType type;
    // bool comes first because std::is_integral_v holds for it too. The last branch takes the
    // remaining builtins, which are text.
    if constexpr (std::is_same_v<D, bool>)
        type.kind = ScriptType::Kind::Boolean;
    else if constexpr (std::is_integral_v<D>)
        type.kind = ScriptType::Kind::Integer;
    else if constexpr (std::is_floating_point_v<D>)
        type.kind = ScriptType::Kind::Number;
    else if constexpr (std::is_same_v<D, LuaRef>)
        type.kind = ScriptType::Kind::LuaValue;
    else
        type.kind = ScriptType::Kind::String;
    return type;
}

template <class T>
ScriptType ObjectType(bool reference, bool readOnly, bool nullable)
{
    ScriptType type;
    type.kind = ScriptType::Kind::Object;
    type.cls = &ClassOf<T>();
    type.reference = reference;
    type.readOnly = readOnly;
    type.nullable = nullable;
    return type;
}

template <class A>
ScriptType ParameterType()
{
    using D = std::remove_cvref_t<A>;
    // For a class Vec3, Vec3* and const Vec3* are nullable references, the second read-only; Vec3&
    // must be modifiable; Vec3 and const Vec3& also accept a read-only object.
    if constexpr (std::is_pointer_v<D>)
    {
        using P = std::remove_pointer_t<D>;
        // Not nullable, unlike a text result: CheckString refuses nil.
        if constexpr (kIsText<P>)
            return BuiltinType<std::string>();
        else
            return ObjectType<P>(true, std::is_const_v<P>, true);
    }
    else if constexpr (kIsBuiltin<D>)
        return BuiltinType<D>();
    else if constexpr (std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>)
        return ObjectType<D>(true, false, false);
    else
        return ObjectType<D>(false, true, false);
}

template <class R>
ScriptType ResultType()
{
    using D = std::remove_cvref_t<R>;
    if constexpr (std::is_void_v<R>)
        return ScriptType();
    else if constexpr (std::is_pointer_v<D>)
    {
        using P = std::remove_pointer_t<D>;
        ScriptType type;
        if constexpr (kIsText<P>)
        {
            type = BuiltinType<std::string>();
            // Stack<const char*>::Push turns a null pointer into nil.
            type.nullable = true;
        }
        else
            type = ObjectType<P>(true, std::is_const_v<P>, true);
        return type;
    }
    else if constexpr (kIsBuiltin<D>)
        return BuiltinType<D>();
    else if constexpr (std::is_lvalue_reference_v<R>)
        return ObjectType<D>(true, std::is_const_v<std::remove_reference_t<R>>, false);
    else
        return ObjectType<D>(false, false, false);
}

template <class... A>
std::vector<ScriptType> ParameterTypes()
{
    return {ParameterType<A>()...};
}

// A free function, with or without a receiver taken first.
template <class Fn>
struct Signature;
template <class R, class... A>
struct Signature<R (*)(A...)>
{
    static void Fill(RecordEntry& entry)
    {
        entry.parameters = ParameterTypes<A...>();
        entry.result = ResultType<R>();
    }
    // Bound as a member: the first parameter is the receiver.
    static void FillMember(RecordEntry& entry) { FillSelf<A...>(entry); }

private:
    // Splits off the receiver, so R (*)(T&, int) records one parameter. FillMember therefore needs
    // a function with at least one.
    template <class S, class... Rest>
    static void FillSelf(RecordEntry& entry)
    {
        entry.parameters = ParameterTypes<Rest...>();
        entry.result = ResultType<R>();
        using Self = std::remove_reference_t<S>;
        using Object = std::remove_pointer_t<Self>;
        // const T* and const T& work on a read-only object, and so does T by value, which gets a
        // copy; T* and T& do not.
        if constexpr (std::is_pointer_v<Self>)
            entry.isConst = std::is_const_v<Object>;
        else
            entry.isConst = !std::is_lvalue_reference_v<S> || std::is_const_v<Self>;
    }
};

// A constant's value as text: integers as they are, floats in the shortest form that
// reads back the same float.
template <class V>
std::string ValueText(const V& value)
{
    // bool is arithmetic too, so it must be tested first to give a word and not a digit.
    if constexpr (std::is_same_v<V, bool>)
        return value ? "true" : "false";
    else if constexpr (std::is_arithmetic_v<V>)
    {
        // The longest 64-bit integer takes 20 characters. std::to_chars writes no terminator, so
        // the end pointer sets the length; 0.1f gives 0.1.
        char text[64];
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        return std::string(text, end);
    }
    else if constexpr (std::is_same_v<V, std::string>)
        return value;
    else
        return "";
}
} // namespace OrvaneEngine::LuaBind::Detail
