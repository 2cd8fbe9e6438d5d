// The level export names every texture an emitter draws with: the game's pre-loader
// loads only what is listed.
#include "Components/ParticleEmitter.h"
#include "Core/Level.h"
#include "System/Event/ResourceEvents.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/ResourceManager.h"
#include "System/Graphics/Texture.h"

#include "Support/FactoryFixture.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace OrvaneEngine;
using namespace OrvaneTest;

TEST(LevelExportOfParticles, ListsTheMainAndTheRandomTextures)
{
    // The export is written to a relative path and read back through folder.Path(), so this
    // directory has to be the working directory, with both folders in place before the export.
    TempDirectory folder{true};
    folder.MakeFolder("Archetypes");
    folder.MakeFolder("Levels");
    World world;
    Graphics graphics;
    ResourceManager resources;
    graphics.SetResouceManager(&resources);
    Level level;
    level.SetupLevel(nullptr, &resources, &world.factory, nullptr, &graphics, nullptr, nullptr, nullptr, nullptr,
                     nullptr);

    GameObject* torch = world.Make("Torch");
    torch->AddComponent<ParticleEmitter>();
    ParticleEmitter* emitter = torch->GetComponent<ParticleEmitter>();
    emitter->SetGraphicsInstance(&graphics);
    json record = emitter->Serialize();
    // The patch alters just these keys of a complete record. A count of 3 covers slots 0 to 2, and
    // slot 1 holds "Nothing", which must not reach the list as if it were a texture.
    record.merge_patch({{"PETexture", "flame.png"}, {"PETextureCount", 3}, {"PERdmTexture0", "spark.png"},
                        {"PERdmTexture1", "Nothing"}, {"PERdmTexture2", "ember.png"}});
    emitter->Deserialize(record);
    Texture flame, spark, ember;
    flame.SetName("flame.png");
    spark.SetName("spark.png");
    ember.SetName("ember.png");
    // No image is loaded. The emitter learns of its textures by name from these events, which take
    // effect when Update delivers them.
    for (Texture* texture : {&flame, &spark, &ember})
        torch->GetEventManager()->QueueEvent<ResourceReadyEvent>(texture);
    torch->GetEventManager()->Update();
    ASSERT_EQ(emitter->GetTexture(), &flame);

    level.SaveLevelExport("Levels\\export.lvl");
    std::ifstream file(folder.Path() / "Levels" / "export.lvl");
    const json exported = json::parse(file);
    EXPECT_EQ(exported.at("Resources").at("Textures"), (json{"ember.png", "flame.png", "spark.png"}));
    // The emitter still points to the local textures, which are destroyed before world, so the
    // objects are cleared while those pointers are valid.
    world.factory.ClearFactory();
}
