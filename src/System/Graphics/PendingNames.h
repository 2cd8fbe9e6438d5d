#pragma once

#include <list>
#include <string>

namespace OrvaneEngine
{
class GameObject;
class ResourceManager;

// The names of resources a component waits for. A name may be awaited several times; each
// ready event takes one occurrence away. Names that never load stay without a message.
class PendingNames
{
public:
    // Enters owner in the manager's waiting list for name and keeps the name.
    void Await(ResourceManager& resources, GameObject* owner, const std::string& name);
    void Add(const std::string& name) { m_names.push_back(name); }
    bool Contains(const std::string& name) const;
    // Takes the first occurrence away; false when the name was not pending.
    bool Remove(const std::string& name);
    void Clear() { m_names.clear(); }

    bool IsEmpty() const { return m_names.empty(); }
    std::size_t GetCount() const { return m_names.size(); }
    const std::list<std::string>& GetNames() const { return m_names; }

private:
    std::list<std::string> m_names;
};
}
