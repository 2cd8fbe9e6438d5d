#pragma once

#include <lua.hpp>

#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "Platform/LuaBind/Invoke.h"
#include "Platform/LuaBind/LuaRef.h"
#include "Platform/LuaBind/Signature.h"
#include "Platform/LuaBind/Stack.h"

// The C functions that Lua calls for bound entries. Each reads the bound C++
// pointer from a userdata in its first upvalue (no look-up per call), checks
// its arguments by throwing, and runs under Entry.
namespace OrvaneEngine::LuaBind::Detail
{
// A C++ pointer kept in Lua memory, read with memcpy: userdata is only 8-aligned.
template <class P>
P Unpack(const void* data)
{
    P pointer;
    std::memcpy(static_cast<void*>(&pointer), data, sizeof pointer);
    return pointer;
}

template <class P>
P Upvalue(lua_State* L)
{
    return Unpack<P>(lua_touserdata(L, lua_upvalueindex(1)));
}

template <class R, class Call>
int Finish(lua_State* L, Call&& call)
{
    if constexpr (std::is_void_v<R>)
    {
        call();
        return 0;
    }
    else
    {
        PushResult<R>(L, call());
        return 1;
    }
}

// As Finish, for a call on the receiver at index 1: a result that designates the receiver
// itself (a member returning *this) pushes the receiver's userdata again instead of a new
// reference into it, so the result keeps a Lua-owned receiver alive and compares equal to it.
template <class R, class Self, class Call>
int FinishOnSelf(lua_State* L, Self* self, Call&& call)
{
    using D = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<R>>>;
    constexpr bool kMayBeSelf = (std::is_lvalue_reference_v<R> || std::is_pointer_v<R>) && !kIsBuiltin<D> &&
                                !std::is_void_v<D> && std::is_base_of_v<D, std::remove_cv_t<Self>>;
    if constexpr (kMayBeSelf)
    {
        decltype(auto) result = call();
        const void* address;
        if constexpr (std::is_pointer_v<R>)
            address = result;
        else
            address = std::addressof(result);
        if (address == static_cast<const void*>(static_cast<const D*>(self)))
            lua_pushvalue(L, 1);
        else
            PushResult<R>(L, result);
        return 1;
    }
    else
        return Finish<R>(L, static_cast<Call&&>(call));
}

// A capture-less lambda or a function pointer, as a plain function pointer.
template <class F>
struct FunctionPointer : FunctionPointer<decltype(&F::operator())>
{
};
template <class R, class... A>
struct FunctionPointer<R (*)(A...)>
{
    using Type = R (*)(A...);
};
template <class R, class... A>
struct FunctionPointer<R (*)(A...) noexcept> : FunctionPointer<R (*)(A...)>
{
};
template <class R, class... A>
struct FunctionPointer<R (&)(A...)> : FunctionPointer<R (*)(A...)>
{
};
template <class C, class R, class... A>
struct FunctionPointer<R (C::*)(A...) const> : FunctionPointer<R (*)(A...)>
{
};
template <class C, class R, class... A>
struct FunctionPointer<R (C::*)(A...) const noexcept> : FunctionPointer<R (*)(A...)>
{
};

template <class F>
typename FunctionPointer<std::decay_t<F>>::Type ToFunctionPointer(F&& f)
{
    return f;
}

// A namespace function: arguments from index 1.
template <class Fn>
struct FreeFunction;
template <class R, class... A>
struct FreeFunction<R (*)(A...)>
{
    template <std::size_t... I>
    static int Call(lua_State* L, std::index_sequence<I...>)
    {
        auto fn = Upvalue<R (*)(A...)>(L);
        return Finish<R>(L, [&]() -> R { return fn(Arg<A>::Get(L, static_cast<int>(I) + 1)...); });
    }
    static int Body(lua_State* L) { return Call(L, std::index_sequence_for<A...>{}); }
};

template <class T>
T* SelfAddress(T* self)
{
    return self;
}
template <class T>
T* SelfAddress(T& self)
{
    return &self;
}

// A free function bound as a member: the object first, never nil.
template <class Fn>
struct SelfFunction;
template <class R, class S, class... A>
struct SelfFunction<R (*)(S, A...)>
{
    template <std::size_t... I>
    static int Call(lua_State* L, std::index_sequence<I...>)
    {
        auto fn = Upvalue<R (*)(S, A...)>(L);
        decltype(auto) self = SelfArg<S>::Get(L, 1);
        return FinishOnSelf<R>(L, SelfAddress(self),
                               [&]() -> R { return fn(self, Arg<A>::Get(L, static_cast<int>(I) + 2)...); });
    }
    static int Body(lua_State* L) { return Call(L, std::index_sequence_for<A...>{}); }
};

template <class M, class T, bool Const, class R, class... A>
struct MemberFunction
{
    template <std::size_t... I>
    static int Call(lua_State* L, std::index_sequence<I...>)
    {
        using Self = std::conditional_t<Const, const T, T>;
        auto method = Upvalue<M>(L);
        auto* self =
            static_cast<Self*>(ToObject(L, 1, ClassOf<T>(), Const ? Access::Value : Access::Mutable));
        return FinishOnSelf<R>(
            L, self, [&]() -> R { return (self->*method)(Arg<A>::Get(L, static_cast<int>(I) + 2)...); });
    }
    static int Body(lua_State* L) { return Call(L, std::index_sequence_for<A...>{}); }
};

// A member function pointer, seen as one of class T (a base's member works
// on T through the language's own conversion).
template <class M>
struct MemberTraits;
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...)>
{
    using Class = C;
    template <class T>
    using Rebind = R (T::*)(A...);
    template <class T>
    using Thunk = MemberFunction<Rebind<T>, T, false, R, A...>;
    static void Fill(RecordEntry& entry)
    {
        entry.parameters = ParameterTypes<A...>();
        entry.result = ResultType<R>();
    }
};
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) const>
{
    using Class = C;
    template <class T>
    using Rebind = R (T::*)(A...) const;
    template <class T>
    using Thunk = MemberFunction<Rebind<T>, T, true, R, A...>;
    static void Fill(RecordEntry& entry)
    {
        entry.parameters = ParameterTypes<A...>();
        entry.result = ResultType<R>();
        entry.isConst = true;
    }
};
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) noexcept> : MemberTraits<R (C::*)(A...)>
{
};
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) const noexcept> : MemberTraits<R (C::*)(A...) const>
{
};

// Where an element reference finds its element: null once the container has none there.
template <class C>
void* LocateElement(void* container, std::size_t index)
{
    auto& elements = *static_cast<C*>(container);
    return index < elements.size() ? static_cast<void*>(&elements[index]) : nullptr;
}

// An element of the container C at index 1, named by position(container, args...).
template <class C, class... A>
struct ElementFunction
{
    using Position = std::size_t (*)(const C&, A...);

    template <std::size_t... I>
    static int Call(lua_State* L, std::index_sequence<I...>)
    {
        auto position = Upvalue<Position>(L);
        const auto& container = *static_cast<const C*>(ToObject(L, 1, ClassOf<C>(), Access::Value));
        const std::size_t index = position(container, Arg<A>::Get(L, static_cast<int>(I) + 2)...);
        using E = typename C::value_type;
        if constexpr (kIsBuiltin<E>)
            Stack<E>::Push(L, container[index]);
        else
            PushElement(L, 1, ClassOf<E>(), index, &LocateElement<C>, ClassOf<C>());
        return 1;
    }
    static int Body(lua_State* L) { return Call(L, std::index_sequence_for<A...>{}); }
};

// Calling the class table: the arguments from index 2 (1 is the table),
// counted from 1 in messages. The userdata is made first and takes the
// table's slot, so nothing C++ is alive if that allocation fails and a
// missing argument still reads as no value.
template <class T, class... A>
struct Constructor
{
    template <std::size_t... I>
    static int Call(lua_State* L, std::index_sequence<I...>)
    {
        Instance* instance = NewInstance(L, ClassOf<T>(), sizeof(T), alignof(T));
        lua_replace(L, 1);
        new (instance->object) T(Arg<A>::Get(L, static_cast<int>(I) + 2)...);
        instance->destroy = &Destroy<T>;
        lua_pushvalue(L, 1);
        return 1;
    }
    static int Body(lua_State* L)
    {
        try
        {
            return Call(L, std::index_sequence_for<A...>{});
        }
        catch (const ArgumentError& e)
        {
            throw ArgumentError(e.index - 1, e.what());
        }
    }
};

// Field and variable accessors, called by the index handlers with the
// accessor's stored pointer: the object at 1, a new value at 3.
using AccessFn = void (*)(lua_State* L, const void* data);

template <class T, class U>
void GetMember(lua_State* L, const void* data)
{
    const auto member = Unpack<U T::*>(data);
    const auto* self = static_cast<const T*>(ToObject(L, 1, ClassOf<T>(), Access::Value));
    PushResult<U>(L, self->*member); // a class-typed field reads as a copy
}

template <class T, class U>
void SetMember(lua_State* L, const void* data)
{
    const auto member = Unpack<U T::*>(data);
    auto* self = static_cast<T*>(ToObject(L, 1, ClassOf<T>(), Access::Mutable));
    self->*member = Arg<U>::Get(L, 3);
}

template <class V>
void GetVariable(lua_State* L, const void* data)
{
    PushResult<V>(L, *Unpack<const V*>(data));
}
} // namespace OrvaneEngine::LuaBind::Detail
