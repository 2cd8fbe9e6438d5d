#pragma once

#include "Core/Level.h"

#include "Support/FactoryFixture.h"
#include "Support/ResourceHarness.h"
#include "Support/TempDirectory.h"

namespace OrvaneTest
{
// A level over a factory and a real resource manager, in a working folder that has the
// level and archetype folders an export writes to. Taken apart by a structured binding.
struct LevelExportWorld
{
    TempDirectory folder{true};
    World world;
    ResourceHarness resources;
    OrvaneEngine::Level level;

    LevelExportWorld()
    {
        folder.MakeFolder("Archetypes");
        folder.MakeFolder("Levels");
        world.factory.SetGraphicsSystem(&resources.graphics);
        world.factory.SetResourceManager(&resources.manager);
        level.SetupLevel(nullptr, &resources.manager, &world.factory, nullptr, &resources.graphics, nullptr, nullptr,
                         nullptr, nullptr, nullptr);
    }
};
}
