#pragma once

#include <lua.hpp>

#include <type_traits>
#include <vector>

#include "Platform/LuaBind/Registry.h"

namespace OrvaneEngine::LuaBind
{
template <class T>
class Class;

// Fluent registration of namespaces, functions and read-only variables:
//   GetGlobalNamespace(L).BeginNamespace("Math").AddFunction("Clamp", &Clamp).EndNamespace();
// A builder holds references to its tables, not stack slots, so nothing
// is left on the Lua stack whatever the chain does.
class Namespace
{
public:
    // Opens a nested namespace, reusing a table already there (also a class
    // table: functions added then are class-level functions).
    Namespace BeginNamespace(const char* name) const
    {
        Namespace child = *this;
        child.m_path.push_back(Detail::OpenNamespace(m_path.back(), name));
        return child;
    }

    Namespace EndNamespace() const
    {
        Namespace parent = *this;
        if (parent.m_path.size() > 1)
            parent.m_path.pop_back();
        return parent;
    }

    template <class T>
    Class<T> BeginClass(const char* name) const;

    template <class T, class Base>
    Class<T> DeriveClass(const char* name) const;

    // A free function or capture-less lambda.
    template <class F>
    Namespace& AddFunction(const char* name, F function)
    {
        auto fn = Detail::ToFunctionPointer(function);
        Detail::SetFunction(m_path.back(), name, &Detail::Entry<&Detail::FreeFunction<decltype(fn)>::Body>, &fn,
                            sizeof fn);
        return *this;
    }

    // A read-only variable: every read returns the variable's current value.
    template <class V>
    Namespace& AddProperty(const char* name, const V* variable)
    {
        Detail::SetVariable(m_path.back(), name, &Detail::GetVariable<V>, &variable, sizeof variable);
        return *this;
    }

    const LuaRef& Table() const { return m_path.back(); }

private:
    friend Namespace GetGlobalNamespace(lua_State* L);
    template <class T>
    friend class Class;

    std::vector<LuaRef> m_path; // from the global table down to this one
};

inline Namespace GetGlobalNamespace(lua_State* L)
{
    Namespace global;
    global.m_path.push_back(LuaRef::GlobalTable(L));
    return global;
}

// Fluent registration of one class's constructor, functions and fields.
template <class T>
class Class
{
public:
    Class(Namespace parent, Detail::ClassTables tables) : m_parent(std::move(parent)), m_tables(std::move(tables)) {}

    // Calling the class table constructs a Lua-owned T from these types.
    template <class... A>
    Class& AddConstructor()
    {
        Detail::SetConstructor(m_tables.table, &Detail::Entry<&Detail::Constructor<T, A...>::Body>);
        return *this;
    }

    // A member function (of T or of a base of T), or a free function or
    // capture-less lambda taking the object first. A metamethod name
    // ("__add") makes it an operator, the receiver being the left operand.
    template <class F>
    Class& AddFunction(const char* name, F function)
    {
        if constexpr (std::is_member_function_pointer_v<F>)
        {
            using Traits = Detail::MemberTraits<F>;
            static_assert(std::is_base_of_v<typename Traits::Class, T>, "a member function of another class");
            typename Traits::template Rebind<T> method = function;
            Detail::SetMethod(m_tables.meta, name, &Detail::Entry<&Traits::template Thunk<T>::Body>, &method,
                              sizeof method);
        }
        else
        {
            auto fn = Detail::ToFunctionPointer(function);
            Detail::SetMethod(m_tables.meta, name, &Detail::Entry<&Detail::SelfFunction<decltype(fn)>::Body>,
                              &fn, sizeof fn);
        }
        return *this;
    }

    // A data member (of T or of a base of T), read and written from scripts
    // unless writable is false.
    template <class U, class B>
    Class& AddProperty(const char* name, U B::*member, bool writable = true)
    {
        static_assert(std::is_base_of_v<B, T>, "a data member of another class");
        using Field = std::remove_cv_t<U>;
        Field T::*field = member;
        static_assert(sizeof field <= sizeof(Detail::Accessor::data));
        Detail::AccessFn set = nullptr;
        if constexpr (!std::is_const_v<U>)
        {
            if (writable)
                set = &Detail::SetMember<T, Field>;
        }
        Detail::SetProperty(m_tables.meta, name, &Detail::GetMember<T, Field>, set, &field, sizeof field);
        return *this;
    }

    Namespace EndClass() const { return m_parent; }

private:
    Namespace m_parent;
    Detail::ClassTables m_tables;
};

template <class T>
Class<T> Namespace::BeginClass(const char* name) const
{
    return Class<T>(*this, Detail::OpenClass(m_path.back(), name, ClassOf<T>(), nullptr, nullptr));
}

template <class T, class Base>
Class<T> Namespace::DeriveClass(const char* name) const
{
    static_assert(std::is_base_of_v<Base, T>, "DeriveClass needs a base class");
    return Class<T>(*this, Detail::OpenClass(m_path.back(), name, ClassOf<T>(), &ClassOf<Base>(),
                                             &Detail::ToBase<T, Base>));
}
} // namespace OrvaneEngine::LuaBind
