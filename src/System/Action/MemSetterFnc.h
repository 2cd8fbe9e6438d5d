#pragma once

namespace OrvaneEngine
{
// A setter of a component that actions can drive, known by an identifier: an address that
// stands for one member function (a pointer to member has no address of its own).
class MemSetterFnc
{
public:
    virtual ~MemSetterFnc() = default;
    virtual void* Identifier() const = 0;
};

// The identifier of the member function Setter.
template <auto Setter>
void* SetterIdentifier()
{
    static char tag;
    return &tag;
}

// Wraps a member function of T taking Arg.
template <typename T, typename Arg>
class MemSetterHandler : public MemSetterFnc
{
public:
    using Setter = void (T::*)(Arg);

    MemSetterHandler(Setter setter, void* identifier) : m_setter(setter), m_identifier(identifier) {}

    void* Identifier() const override { return m_identifier; }
    void Call(T& object, Arg value) const { (object.*m_setter)(value); }

private:
    Setter m_setter;
    void* m_identifier;
};

namespace Detail
{
template <typename F>
struct SetterTraits;

template <typename T, typename Arg>
struct SetterTraits<void (T::*)(Arg)>
{
    using Handler = MemSetterHandler<T, Arg>;
};
}

// A new wrapper of Setter, with its identifier.
template <auto Setter>
MemSetterFnc* MakeSetterHandler()
{
    using Handler = typename Detail::SetterTraits<decltype(Setter)>::Handler;
    return new Handler(Setter, SetterIdentifier<Setter>());
}
}
