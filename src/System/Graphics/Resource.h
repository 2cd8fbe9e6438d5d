#pragma once

#include <string>

namespace OrvaneEngine
{
class ResourceManager;

// A named, reference-counted asset loaded in two steps: Load may run on a worker and does
// file work only; PostLoad runs on the main thread and does the rest.
class Resource
{
public:
    Resource() = default;
    explicit Resource(const std::string& name) : m_name(name) {}

    virtual void Load(const std::string& path) = 0;
    virtual void Unload() = 0;
    virtual void PostLoad(ResourceManager*) {}
    virtual ~Resource() = default;

    void IncrementReferenceCount() { ++m_referenceCount; }
    void DecrementReferenceCount() { --m_referenceCount; }
    void ResetReferenceCount() { m_referenceCount = 0; }
    int GetReferenceCount() const { return m_referenceCount; }
    void SetName(const std::string& name) { m_name = name; }
    std::string GetName() const { return m_name; }

    // The name a resource is known by: its file name without folder.
    static std::string FileName(const std::string& path);

private:
    std::string m_name;
    int m_referenceCount = 0;
};
}
