#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
class ResourceManager;

// Its fields come with the physics system.
class MeshCollider : public RecordComponent
{
public:
    // Stores the pointer, nothing else.
    void SetResourceManager(ResourceManager* system) { m_resourceManager = system; }
    ResourceManager* GetResourceManager() const { return m_resourceManager; }

private:
    ResourceManager* m_resourceManager = nullptr;
};
}
