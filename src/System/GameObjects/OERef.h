#pragma once

namespace OrvaneEngine
{
class GameObjectFactory;
template <typename T>
class Factory;

// A component of type T named by its index in T's current pool: it stays a valid value
// after the component dies (resolving to its possibly reused slot) and owns nothing.
// Resolution is defined in "System/GameObjects/GameObjectFactory.h".
template <typename T>
class OERef
{
public:
    static constexpr unsigned kNone = 0xFFFFFFFF;

    OERef() = default;
    explicit OERef(unsigned id) : m_id(id) {}

    explicit operator bool() const { return m_id != kNone; }
    bool operator==(const OERef& o) const { return m_id == o.m_id; }
    bool operator!=(const OERef& o) const { return m_id != o.m_id; }

    unsigned GetID() const { return m_id; }
    void SetID(unsigned id) { m_id = id; }
    void Release() { m_id = kNone; }

    // Null for none; the slot at the id, alive or not. Throws std::out_of_range
    // "invalid vector<T> subscript" past the pool's pages and "invalid unordered_map<K, T>
    // key" when pGOFactory has no factory for T.
    T* Get() const;
    T* operator->() const { return Get(); }
    // The slot at the id, without the test for none.
    T& GetRef() const;
    T& operator*() const { return GetRef(); }

    // T's current pool in pGOFactory.
    static Factory<T>& GetFactory();

    static inline GameObjectFactory* pGOFactory = nullptr;

private:
    unsigned m_id = kNone;
};
}
