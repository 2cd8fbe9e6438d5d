#pragma once

#include "Components/Camera.h"
#include "Components/ParticleEmitter.h"
#include "Components/Transform.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ParticleSystem.h"
#include "System/Graphics/ResourceManager.h"
#include "Support/FactoryFixture.h"

#include <string>

namespace OrvaneTest
{
// A factory wired to a renderer, a resource manager and the particle system as the root
// wires them, without a rendering context unless the test made one current.
struct ParticleWorld : World
{
    OrvaneEngine::ResourceManager resources;
    OrvaneEngine::Graphics graphics;
    OrvaneEngine::ParticleSystem particles;

    ParticleWorld()
    {
        graphics.SetGameObjectFactory(&factory);
        graphics.SetSystemEventManager(&systemEvents);
        graphics.SetResouceManager(&resources);
        factory.SetGraphicsSystem(&graphics);
        factory.SetParticleSystem(&particles);
        graphics.InitializeSystem();
        particles.SetGameObjectFactory(&factory);
        particles.SetSystemEventManager(&systemEvents);
        particles.InitializeSystem();
    }
    ~ParticleWorld() { factory.ClearFactory(); }

    static void Place(OrvaneEngine::GameObject* object, const OrvaneEngine::Vec3& position,
                      const OrvaneEngine::Vec3& degrees = OrvaneEngine::Vec3(0, 0, 0))
    {
        TransformOf(object).SetLocalPosition(position);
        TransformOf(object).SetLocalRotation(degrees);
        TransformOf(object).ForceUpdate();
    }
    OrvaneEngine::ParticleEmitter* Emitter(const OrvaneEngine::Vec3& position = OrvaneEngine::Vec3(0, 0, 0),
                                           const OrvaneEngine::Vec3& degrees = OrvaneEngine::Vec3(0, 0, 0))
    {
        OrvaneEngine::GameObject* object = Create();
        Place(object, position, degrees);
        object->AddComponent<OrvaneEngine::ParticleEmitter>();
        return object->GetComponent<OrvaneEngine::ParticleEmitter>();
    }
    // A camera looking along +z from position, unless turned.
    OrvaneEngine::Camera* CameraAt(const std::string& name, const OrvaneEngine::Vec3& position,
                                   const OrvaneEngine::Vec3& degrees = OrvaneEngine::Vec3(0, 0, 0))
    {
        OrvaneEngine::GameObject* object = Make(name);
        Place(object, position, degrees);
        object->AddComponent<OrvaneEngine::Camera>();
        return object->GetComponent<OrvaneEngine::Camera>();
    }
    // Runs the particle update and delivers the reports, as a frame's sync point does.
    void Frame(float dt)
    {
        particles.Update(dt);
        systemEvents.Update();
    }
};
}
