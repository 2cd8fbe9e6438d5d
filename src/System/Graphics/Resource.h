#pragma once

#include <atomic>
#include <string>

namespace OrvaneEngine
{
class ResourceManager;

// A named, reference-counted asset loaded in two steps: Load may run on a worker and does
// file work only; PostLoad runs on the main thread and does the rest (GL work, wiring).
class Resource
{
public:
    Resource() = default;
    explicit Resource(const std::string& name) : m_name(name) {}
    // The count is taken along: a moved mesh keeps what was counted on it.
    Resource(const Resource& other) : m_name(other.m_name), m_referenceCount(other.GetReferenceCount()) {}
    Resource(Resource&& other) noexcept
        : m_name(std::move(other.m_name)), m_referenceCount(other.GetReferenceCount())
    {
    }
    Resource& operator=(const Resource& other)
    {
        m_name = other.m_name;
        m_referenceCount.store(other.GetReferenceCount());
        return *this;
    }
    Resource& operator=(Resource&& other) noexcept
    {
        m_name = std::move(other.m_name);
        m_referenceCount.store(other.GetReferenceCount());
        return *this;
    }

    virtual void Load(const std::string& path) = 0;
    virtual void Unload() = 0;
    virtual void PostLoad(ResourceManager*) {}
    virtual ~Resource() = default;

    // Raised from any thread (look-ups on workers and the loader thread).
    void IncrementReferenceCount() { m_referenceCount.fetch_add(1, std::memory_order_relaxed); }
    void DecrementReferenceCount() { m_referenceCount.fetch_sub(1, std::memory_order_relaxed); }
    void ResetReferenceCount() { m_referenceCount.store(0, std::memory_order_relaxed); }
    int GetReferenceCount() const { return m_referenceCount.load(std::memory_order_relaxed); }
    void SetName(const std::string& name) { m_name = name; }
    std::string GetName() const { return m_name; }

    // The name a resource is known by: its file name without folder.
    static std::string FileName(const std::string& path);

private:
    std::string m_name;
    std::atomic<int> m_referenceCount{0};
};
}
