#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace OrvaneEngine
{
// A FIFO for one thread at a time, or for an owner that serialises its calls: a ring whose
// storage grows only when a push finds it full or Reserve asks for more room. An owner that
// reserves the most it will ever hold allocates nothing on any push or pop afterwards.
template <typename T>
class FifoBuffer
{
    static_assert(std::is_trivially_copyable_v<T>, "values are moved as bytes when the ring grows");

public:
    void Reserve(std::size_t capacity)
    {
        if (capacity > m_capacity)
            Regrow(capacity);
    }

    void Push(const T& value)
    {
        if (m_size == m_capacity)
            Regrow(m_capacity == 0 ? 16 : 2 * m_capacity);
        m_values[Wrap(m_head + m_size)] = value;
        ++m_size;
    }

    // The oldest value; the buffer must not be empty.
    T Pop()
    {
        const T value = m_values[m_head];
        m_head = Wrap(m_head + 1);
        --m_size;
        return value;
    }
    const T& Front() const { return m_values[m_head]; }

    bool Empty() const { return m_size == 0; }
    std::size_t Size() const { return m_size; }
    std::size_t Capacity() const { return m_capacity; }
    // Forgets every value, keeping the storage.
    void Clear()
    {
        m_head = 0;
        m_size = 0;
    }

private:
    // Indices stay below twice the capacity, so one subtraction brings them into the ring.
    std::size_t Wrap(std::size_t i) const { return i >= m_capacity ? i - m_capacity : i; }

    void Regrow(std::size_t capacity)
    {
        std::unique_ptr<T[]> values(new T[capacity]);
        for (std::size_t i = 0; i < m_size; ++i)
            values[i] = m_values[Wrap(m_head + i)];
        m_values = std::move(values);
        m_capacity = capacity;
        m_head = 0;
    }

    std::unique_ptr<T[]> m_values;
    std::size_t m_capacity = 0;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
};
}
