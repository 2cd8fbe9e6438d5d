// One resource of each type, requested from a running engine and finished in played frames.
#include "Components/Mesh.h"
#include "Core/Orvane.h"
#include "System/General/AudioManager.h"
#include "System/Graphics/Audio.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/Skybox.h"
#include "System/Graphics/Texture.h"

#include "Support/EngineHost.h"
#include "Support/ResourceFixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace OrvaneEngine;
using namespace OrvaneTest;

TEST(ResourceLoading, TheEngineFinishesEveryKindInPlayedFrames)
{
    EngineHost host;
    ASSERT_TRUE(host.Start()) << "GL tests need the test script's X server";
    host.engine->StartGame();
    host.Ticks(1);

    // Source files are written below this folder, and the load calls further down name them by
    // paths relative to it.
    const auto& work = host.Work();
    WriteSolidPng(work / "Assets" / "art" / "wall.png", 8, 8, {90, 90, 90, 255});
    // A 16 by 16 DXT1 image has 16 blocks of 8 bytes, which gives 128; its five levels measure 16,
    // 8, 4, 2 and 1.
    WriteBytes(work / "Assets" / "art" / "floor.dds",
               MakeDds("DXT1", 16, 16, 5, 128, SolidDxt("DXT1", 16, 16, 5, {10, 200, 10, 255})));
    WriteBytes(work / "Materials" / "wall.mat",
               json{{"Ambient", {{"x", 1}, {"y", 1}, {"z", 1}}},
                    {"Diffuse", {{"x", 1}, {"y", 1}, {"z", 1}}},
                    {"Specular", {{"x", 0}, {"y", 0}, {"z", 0}}},
                    {"Shine", 4},
                    {"TexturePath", ""}}
                   .dump(4));
    FbxScene scene;
    // The material name is cut at the underscore on loading: "Stone_Rough" is expected back as
    // "Stone".
    scene.meshes.push_back(GridMesh(2, 2, "Stone_Rough"));
    // The node's name becomes the name of the mesh resource, while the model itself is found under
    // its file name.
    scene.nodes.push_back({"Pillar", -1, {}, 0});
    ASSERT_TRUE(WriteFbx(work / "Assets" / "art" / "Pillar.fbx", scene));
    WriteBytes(work / "Assets" / "art" / "DejaVuSans.ttf", ReadBytes(DejaVuSans()));
    // A skybox is requested by folder, so all six faces share one directory, and its name, "Noon",
    // becomes the resource name.
    for (const char* face : {"right", "left", "top", "bottom", "back", "front"})
        WriteBytes(work / "Assets" / "skybox" / "Noon" / (std::string(face) + ".dds"),
                   MakeDds("DXT1", 8, 8, 1, 32, SolidDxt("DXT1", 8, 8, 1, {100, 150, 250, 255})));
    WriteWav(work / "Assets" / "sound" / "bell.wav", 2400, 48000);

    ResourceManager& resources = host.engine->GetResourceManager();
    // Set before the first request. The last check expects the resource manager to have cleared it
    // once everything was loaded.
    resources.SetIfInitialLoad(true);
    // This path uses forward slashes and the others backslashes; both forms must lead to the same
    // kind of short name.
    resources.LoadAsync<Texture>("Assets/art/wall.png");
    resources.LoadAsync<Texture>("Assets\\art\\floor.dds");
    resources.LoadAsync<Material>("Materials\\wall.mat");
    resources.LoadAsync<Model>("Assets\\art\\Pillar.fbx");
    resources.LoadAsync<Font>("Assets\\art\\DejaVuSans.ttf");
    resources.LoadAsync<Skybox>("Assets\\skybox\\Noon\\");
    resources.LoadAsync<Audio>("Assets\\sound\\bell.wav");
    // Both conditions must hold in the same check. Seven loads are requested above, yet at least
    // eight must be counted, so those seven alone do not end the wait. A timeout stops the test
    // here, before the lookups below dereference their results.
    ASSERT_TRUE(host.PlayUntil([&] { return resources.GetLoadCount() >= 8 && resources.IfAllLoaded(); }));

    // Resources are looked up by the last part of their path, without the folders.
    EXPECT_TRUE(resources.GetResource<Texture>("wall.png")->IfLoaded());
    EXPECT_TRUE(resources.GetResource<Texture>("floor.dds")->IfLoaded());
    Material* material = resources.GetResource<Material>("wall.mat");
    ASSERT_NE(material, nullptr);
    EXPECT_FLOAT_EQ(material->GetShine(), 4.0f);
    // The material file names no shader, and the material is expected to use the default shading
    // program.
    EXPECT_EQ(material->GetShaderProgram()(), host.engine->GetGraphics()->GetDefaultShadingShader()());
    ASSERT_NE(resources.GetResource<Model>("Pillar.fbx"), nullptr);
    // No call asked for this mesh: it comes into being while the model is loaded.
    const Mesh* pillar = resources.GetResource<Mesh>("Pillar");
    ASSERT_NE(pillar, nullptr);
    // OpenGL does not hand out 0 as a generated name, so a nonzero value shows that the object was
    // created.
    EXPECT_NE(pillar->GetVAO(), 0u);
    EXPECT_EQ(pillar->GetMaterialName(), "Stone");
    EXPECT_NE(resources.GetResource<Font>("DejaVuSans.ttf")->GetTexture(), 0u);
    EXPECT_NE(resources.GetResource<Skybox>("Noon")->GetTextureID(), 0u);
    EXPECT_NE(resources.GetResource<Audio>("bell.wav")->GetSound(), nullptr);
    EXPECT_FALSE(resources.GetIfInitialLoad()) << "the initial load was seen through";
}
