/*
 * Keeps resource names in the order they were added, duplicates included, and enters each awaited
 * one in the resource manager's waiting list.
 */
#include "System/Graphics/PendingNames.h"

#include "System/Graphics/ResourceManager.h"

#include <algorithm>

namespace OrvaneEngine
{
void PendingNames::Await(ResourceManager& resources, GameObject* owner, const std::string& name)
{
    // Listed first: an already loaded resource announces itself from inside the call.
    m_names.push_back(name);
    resources.WaitForLoadNotification(owner, name);
}

bool PendingNames::Contains(const std::string& name) const
{
    return std::find(m_names.begin(), m_names.end(), name) != m_names.end();
}

bool PendingNames::Remove(const std::string& name)
{
    const auto found = std::find(m_names.begin(), m_names.end(), name);
    if (found == m_names.end())
        return false;
    // Erases this one occurrence: with "a", "b", "a" pending, removing "a" leaves "b", "a".
    m_names.erase(found);
    return true;
}
}
