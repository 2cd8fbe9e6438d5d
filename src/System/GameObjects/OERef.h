#pragma once

namespace OrvaneEngine
{
// A component of type T named by its pool index; resolution comes with the component pools.
template <typename T>
class OERef
{
public:
    static constexpr unsigned kNone = 0xFFFFFFFF;

    OERef() = default;
    explicit OERef(unsigned id) : m_id(id) {}

    explicit operator bool() const { return m_id != kNone; }
    unsigned GetID() const { return m_id; }
    void SetID(unsigned id) { m_id = id; }
    void Release() { m_id = kNone; }

private:
    unsigned m_id = kNone;
};
}
