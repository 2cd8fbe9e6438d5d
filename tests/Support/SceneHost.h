/*
 * Starts an engine and lets a test build its scene in code. Begin comes first: it fetches the
 * renderer and the factory that the other methods work through. Object then makes and places a
 * game object, and Add or CameraAt puts components on it. BuildKindScene owns one such host per
 * parameterised test and begins it in SetUp, under the build kind the parameter gives.
 */
#pragma once

#include "Components/Camera.h"
#include "Components/Transform.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/Graphics/Graphics.h"

#include "Support/EngineHost.h"
#include "Support/ScopedBuildKind.h"

#include <gtest/gtest.h>

#include <string>

namespace OrvaneTest
{
// A started engine and scenes made in code: objects placed by their transforms, cameras on
// them. The window has announced its size, so the renderer's resolution is the window's.
class SceneHost : public EngineHost
{
public:
    // On false, graphics and factory have not been set, so the caller must not go on to Object or
    // CameraAt.
    bool Begin()
    {
        if (!Start())
            return false;
        graphics = engine->GetGraphics();
        factory = &engine->GetGameObjectFactory();
        // The size announcement waits in the window's queue until this update delivers it.
        window->GetEventManager()->Update();
        return true;
    }

    OrvaneEngine::GameObject* Object(const std::string& name, const OrvaneEngine::Vec3& position,
                                     const OrvaneEngine::Vec3& rotation = OrvaneEngine::Vec3(0, 0, 0),
                                     const OrvaneEngine::Vec3& scale = OrvaneEngine::Vec3(1, 1, 1))
    {
        OrvaneEngine::GameObject* object = factory->CreateGameObject(OrvaneEngine::GFactory::kAnyIndex);
        object->SetName(name);
        Place(object, position, rotation, scale);
        return object;
    }
    // The object must have a Transform, as the lookup's result is dereferenced directly.
    static OrvaneEngine::Transform& TransformOf(OrvaneEngine::GameObject* object)
    {
        return *object->GetComponent<OrvaneEngine::Transform>();
    }
    static void Place(OrvaneEngine::GameObject* object, const OrvaneEngine::Vec3& position,
                      const OrvaneEngine::Vec3& rotation, const OrvaneEngine::Vec3& scale)
    {
        OrvaneEngine::Transform& t = TransformOf(object);
        t.SetLocalPosition(position);
        t.SetLocalRotation(rotation);
        t.SetLocalScale(scale);
        // One forced update after all three setters, so the new placement does not wait for a
        // later one.
        t.ForceUpdate();
    }
    template <typename T>
    T* Add(OrvaneEngine::GameObject* object)
    {
        object->AddComponent<T>();
        return object->GetComponent<T>();
    }
    OrvaneEngine::Camera* CameraAt(const std::string& name, const OrvaneEngine::Vec3& position,
                                   const OrvaneEngine::Vec3& rotation = OrvaneEngine::Vec3(0, 0, 0))
    {
        return Add<OrvaneEngine::Camera>(Object(name, position, rotation));
    }

    OrvaneEngine::Graphics* graphics = nullptr;
    OrvaneEngine::GameObjectFactory* factory = nullptr;
};

// A scene host in one deliverable, for suites run in both.
class BuildKindScene : public testing::TestWithParam<OrvaneEngine::BuildKind>
{
protected:
    bool Game() const { return GetParam() == OrvaneEngine::BuildKind::GameProgram; }
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a host
        // that did not begin.
        if (!host.Begin())
            FAIL() << "no display";
    }

    // Declared before host, so the kind is set before the host is constructed and restored only
    // after it is destroyed.
    ScopedBuildKind m_kind{GetParam()};
    SceneHost host;
};

inline std::string BuildKindName(const testing::TestParamInfo<OrvaneEngine::BuildKind>& info)
{
    return info.param == OrvaneEngine::BuildKind::GameProgram ? "Game" : "Library";
}
}
