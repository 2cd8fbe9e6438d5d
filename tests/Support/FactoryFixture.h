#pragma once

#include "Components/Transform.h"
#include "Core/EngineState.h"
#include "System/Event/EventManager.h"
#include "System/GameObjects/GameObjectFactory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace OrvaneEngine::Testing
{
// A root stand-in that tells the factory whether play runs.
struct FakeEngine : EngineState
{
    bool running = false;
    bool IfGameRunning() const override { return running; }
};

// A factory with its 24 component factories and both event managers, as the root wires it.
class FactoryFixture : public ::testing::Test
{
protected:
    FactoryFixture()
    {
        factory.MakeFactories();
        factory.SetSystemEventManager(&systemEvents);
        factory.SetTransformEventManager(&transformEvents);
        factory.SetEngineSystem(&engine);
    }
    ~FactoryFixture() override { factory.ClearFactory(); }

    GameObject* Make(const std::string& name, GameObject* parent = nullptr)
    {
        GameObject* object = factory.CreateGameObject(GFactory::kAnyIndex);
        object->SetName(name);
        if (parent)
            parent->GetComponent<Transform>()->AddChild(
                OERef<Transform>(object->GetComponent<Transform>()->GetComponentID()));
        return object;
    }

    std::string Saved()
    {
        json section;
        factory.Serialize(section);
        return section.dump(kJsonIndent);
    }

    EventManager systemEvents;
    EventManager transformEvents;
    FakeEngine engine;
    GameObjectFactory factory;
};
}
