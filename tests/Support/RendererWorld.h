#pragma once

#include "Components/MeshRenderer.h"
#include "System/Event/ResourceEvents.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/ResourceManager.h"

#include "Support/FactoryFixture.h"
#include "Support/Lines.h"

#include <string>

namespace OrvaneTest
{
// A factory whose components reach a renderer made without a window and a resource
// manager without workers: resources are put in by hand and finished at once, and
// announcements are queued on an owner as the manager queues them.
class RendererWorld : public FactoryFixture
{
protected:
    RendererWorld()
    {
        resources.SetSystemEventManager(&systemEvents);
        graphics.SetResouceManager(&resources);
        resources.SetGraphicsManager(&graphics);
        factory.SetGraphicsSystem(&graphics);
        factory.SetResourceManager(&resources);
    }
    ~RendererWorld() override
    {
        factory.ClearFactory();
        resources.UnloadAllResource();
    }

    // A material of that name, with no file behind it.
    const OrvaneEngine::Material* AddMaterial(const std::string& name)
    {
        resources.AddLoadedResource<OrvaneEngine::Material>(name, OrvaneEngine::Material(name));
        resources.SynchronizeData();
        return Find<OrvaneEngine::Material>(name);
    }
    template <typename T>
    T* Find(const std::string& name)
    {
        return resources.GetResource<T>(name);
    }
    template <typename T>
    T* Add(OrvaneEngine::GameObject* object)
    {
        object->AddComponent<T>();
        return object->GetComponent<T>();
    }
    static void Announce(OrvaneEngine::GameObject* object, const OrvaneEngine::Resource* resource)
    {
        object->GetEventManager()->QueueEvent<OrvaneEngine::ResourceReadyEvent>(
            const_cast<OrvaneEngine::Resource*>(resource));
        object->GetEventManager()->Update();
    }
    static Lines Pending(const OrvaneEngine::MeshRenderer& renderer)
    {
        const auto& names = renderer.GetPendingNames().GetNames();
        return Lines(names.begin(), names.end());
    }

    OrvaneEngine::ResourceManager resources;
    OrvaneEngine::Graphics graphics;
};
}
