#pragma once

#include <lua.hpp>

#include <type_traits>
#include <vector>

#include "Platform/LuaBind/Record.h"
#include "Platform/LuaBind/Registry.h"
#include "Platform/LuaBind/Signature.h"

namespace OrvaneEngine::LuaBind
{
template <class T>
class Class;

// Fluent registration of namespaces, functions and read-only variables:
//   GetGlobalNamespace(L).BeginNamespace("Math").AddFunction("Clamp", &Clamp).EndNamespace();
// A builder holds references to its tables, not stack slots, so nothing
// is left on the Lua stack whatever the chain does. Every registration is also
// entered in the state's registration record (Record.h).
class Namespace
{
public:
    // Opens a nested namespace, reusing a table already there (also a class
    // table: functions added then are class-level functions).
    Namespace BeginNamespace(const char* name) const
    {
        Namespace child = *this;
        child.m_path.push_back(Detail::OpenNamespace(m_path.back(), name));
        child.m_names.push_back(FullName(name));
        RecordEntry entry;
        entry.kind = EntryKind::Namespace;
        entry.owner = Owner();
        entry.name = name;
        Record(std::move(entry));
        return child;
    }

    Namespace EndNamespace() const
    {
        Namespace parent = *this;
        if (parent.m_path.size() > 1)
        {
            parent.m_path.pop_back();
            parent.m_names.pop_back();
        }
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
        RecordEntry entry;
        entry.kind = EntryKind::Function;
        entry.owner = Owner();
        entry.name = name;
        Detail::Signature<decltype(fn)>::Fill(entry);
        Record(std::move(entry));
        return *this;
    }

    // A read-only variable: every read returns the variable's current value.
    template <class V>
    Namespace& AddProperty(const char* name, const V* variable)
    {
        Detail::SetVariable(m_path.back(), name, &Detail::GetVariable<V>, &variable, sizeof variable);
        RecordEntry entry;
        entry.kind = EntryKind::Constant;
        entry.owner = Owner();
        entry.name = name;
        entry.result = Detail::ResultType<V>();
        entry.isConst = true;
        entry.value = Detail::ValueText(*variable);
        Record(std::move(entry));
        return *this;
    }

    const LuaRef& Table() const { return m_path.back(); }
    // The dotted name of this namespace ("" for the global table).
    const std::string& Owner() const { return m_names.back(); }

private:
    friend Namespace GetGlobalNamespace(lua_State* L);
    template <class T>
    friend class Class;

    template <class T>
    Class<T> OpenClass(const char* name, const ClassInfo* base, void* (*toBase)(void*)) const;
    std::string FullName(const char* name) const { return Owner().empty() ? name : Owner() + "." + name; }
    void Record(RecordEntry entry) const { Detail::AddRecord(m_path.front().State(), std::move(entry)); }

    std::vector<LuaRef> m_path;       // from the global table down to this one
    std::vector<std::string> m_names; // the dotted names along the path
};

inline Namespace GetGlobalNamespace(lua_State* L)
{
    Namespace global;
    global.m_path.push_back(LuaRef::GlobalTable(L));
    global.m_names.emplace_back();
    return global;
}

// Fluent registration of one class's constructor, functions and fields.
template <class T>
class Class
{
public:
    Class(Namespace parent, Detail::ClassTables tables, std::string name)
        : m_parent(std::move(parent)), m_tables(std::move(tables)), m_name(std::move(name))
    {
    }

    // Calling the class table constructs a Lua-owned T from these types.
    template <class... A>
    Class& AddConstructor()
    {
        Detail::SetConstructor(m_tables.table, &Detail::Entry<&Detail::Constructor<T, A...>::Body>);
        RecordEntry entry = NewEntry(EntryKind::Constructor, m_name.substr(m_name.rfind('.') + 1).c_str());
        entry.parameters = Detail::ParameterTypes<A...>();
        entry.result = Detail::ResultType<T>();
        Record(std::move(entry));
        return *this;
    }

    // A member function (of T or of a base of T), or a free function or
    // capture-less lambda taking the object first. A metamethod name
    // ("__add") makes it an operator, the receiver being the left operand.
    // A result that is the receiver itself comes back as the receiver's own
    // userdata, so it lives as long as the receiver does.
    template <class F>
    Class& AddFunction(const char* name, F function)
    {
        RecordEntry entry = NewEntry(Detail::IsMetamethodName(name) ? EntryKind::Operator : EntryKind::Method, name);
        if constexpr (std::is_member_function_pointer_v<F>)
        {
            using Traits = Detail::MemberTraits<F>;
            static_assert(std::is_base_of_v<typename Traits::Class, T>, "a member function of another class");
            typename Traits::template Rebind<T> method = function;
            Detail::SetMethod(m_tables.meta, name, &Detail::Entry<&Traits::template Thunk<T>::Body>, &method,
                              sizeof method);
            Traits::Fill(entry);
        }
        else
        {
            auto fn = Detail::ToFunctionPointer(function);
            Detail::SetMethod(m_tables.meta, name, &Detail::Entry<&Detail::SelfFunction<decltype(fn)>::Body>,
                              &fn, sizeof fn);
            Detail::Signature<decltype(fn)>::FillMember(entry);
        }
        Record(std::move(entry));
        return *this;
    }

    // An element of a container class (T is a std::vector): position(container, args...)
    // gives its index, throwing when there is none. The element crosses as a reference
    // that keeps the container alive and finds the element again, by that index, at every
    // use; an element of a builtin type crosses as its value.
    template <class... A>
    Class& AddElement(const char* name, std::size_t (*position)(const T&, A...))
    {
        Detail::SetMethod(m_tables.meta, name, &Detail::Entry<&Detail::ElementFunction<T, A...>::Body>, &position,
                          sizeof position);
        RecordEntry entry = NewEntry(EntryKind::Method, name);
        entry.parameters = Detail::ParameterTypes<A...>();
        entry.result = Detail::ResultType<typename T::value_type&>();
        entry.isConst = true;
        Record(std::move(entry));
        return *this;
    }

    // A data member (of T or of a base of T), read and written from scripts
    // unless writable is false.
    template <class U, class B>
    Class& AddProperty(const char* name, U B::*member, bool writable = true)
    {
        static_assert(std::is_same_v<B, T> || std::is_base_of_v<B, T>, "a data member of another class");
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
        RecordEntry entry = NewEntry(EntryKind::Property, name);
        entry.result = Detail::ResultType<Field>();
        entry.isConst = set == nullptr;
        Record(std::move(entry));
        return *this;
    }

    Namespace EndClass() const { return m_parent; }

private:
    RecordEntry NewEntry(EntryKind kind, const char* name) const
    {
        RecordEntry entry;
        entry.kind = kind;
        entry.owner = m_name;
        entry.name = name;
        return entry;
    }
    void Record(RecordEntry entry) const { m_parent.Record(std::move(entry)); }

    Namespace m_parent;
    Detail::ClassTables m_tables;
    std::string m_name; // dotted, as the record names it
};

template <class T>
Class<T> Namespace::BeginClass(const char* name) const
{
    return OpenClass<T>(name, nullptr, nullptr);
}

template <class T, class Base>
Class<T> Namespace::DeriveClass(const char* name) const
{
    static_assert(std::is_base_of_v<Base, T>, "DeriveClass needs a base class");
    return OpenClass<T>(name, &ClassOf<Base>(), &Detail::ToBase<T, Base>);
}

template <class T>
Class<T> Namespace::OpenClass(const char* name, const ClassInfo* base, void* (*toBase)(void*)) const
{
    Detail::ClassTables tables = Detail::OpenClass(m_path.back(), name, ClassOf<T>(), base, toBase);
    RecordEntry entry;
    entry.kind = EntryKind::Class;
    entry.owner = Owner();
    entry.name = name;
    entry.base = base;
    Record(std::move(entry));
    return Class<T>(*this, std::move(tables), FullName(name));
}
} // namespace OrvaneEngine::LuaBind
