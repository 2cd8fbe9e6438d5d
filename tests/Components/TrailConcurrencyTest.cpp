// Trails over many played frames: the trail system on a worker of the physics sync point,
// the drawing on the main thread, objects moved and trails added and removed in between.
#include "Components/Camera.h"
#include "Components/TrailRenderer.h"
#include "Components/Transform.h"
#include "System/Graphics/TrailSystem.h"

#include "Support/SceneHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace OrvaneEngine;
using namespace OrvaneTest;

TEST(TrailConcurrency, ManyFramesOfMovingTrailsOnSeveralWorkersReportEveryFrame)
{
    SceneHost host;
    ASSERT_TRUE(host.Begin()) << "no display";
    // A small picture: the frames are about the trails, not the pixels.
    host.graphics->SetResolution(Vec2(64, 48));
    host.graphics->SetEditorCamViewport(Vec2(0, 0), Vec2(64, 48));
    host.CameraAt("Eye", Vec3(0, 0, 0));
    std::vector<GameObject*> objects;
    for (int i = 0; i < 24; ++i)
    {
        GameObject* object = host.Object("Trail", Vec3(static_cast<float>(i % 6) - 3, 0, 10));
        TrailRenderer* trail = host.Add<TrailRenderer>(object);
        trail->SetStep(0.05f * static_cast<float>(i % 3));
        trail->SetLifetime(0.25f);
        trail->SetRotation(45 * i);
        objects.push_back(object);
    }
    TrailSystem& system = *host.engine->GetSystem<TrailSystem>();
    host.engine->StartGame();
    const unsigned before = system.GetUpdateCount();
    constexpr unsigned kFrames = 60;
    for (unsigned frame = 1; frame <= kFrames; ++frame)
    {
        for (std::size_t i = 0; i < objects.size(); ++i)
        {
            const float t = static_cast<float>(frame) * 0.1f + static_cast<float>(i);
            SceneHost::Place(objects[i], Vec3(std::sin(t), std::cos(t), 10), Vec3(0, t * 10, 0), Vec3(1, 1, 1));
        }
        // Trails removed and added between frames reuse their slots.
        GameObject* churn = objects[frame % objects.size()];
        if (frame % 7 == 0)
            churn->RemoveComponent<TrailRenderer>();
        else if (!churn->GetComponent<TrailRenderer>())
            churn->AddComponent<TrailRenderer>();
        host.engine->RunEngine();
        ASSERT_EQ(system.GetUpdateCount(), before + frame) << "one whole update a frame";
    }
    // The life at 1/60 s a frame bounds every trail (a quarter second, or the one second
    // of a trail added again).
    for (GameObject* object : objects)
        if (const TrailRenderer* trail = object->GetComponent<TrailRenderer>())
        {
            EXPECT_LE(trail->GetPoints().size(), static_cast<std::size_t>(trail->GetLifetime() * 60.0f) + 1);
            EXPECT_GT(trail->GetRenderCount(), 0u);
        }
}
