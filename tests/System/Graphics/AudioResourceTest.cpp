#include "System/General/AudioManager.h"
#include "System/Graphics/Audio.h"

#include "Support/ResourceFixtures.h"
#include "Support/ResourceHarness.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;
using namespace OrvaneTest;

TEST(AudioResource, SoundsAreMadeOnTheManagersSystem)
{
    TempDirectory dir;
    WriteWav(dir.Path() / "Sounds" / "step.wav", 4800, 48000);
    WriteBytes(dir.Path() / "Sounds" / "noise.wav", "RIFF but no sound in it");
    AudioManager audio;
    EXPECT_EQ(audio.GetSystem(), nullptr) << "no system before start-up";
    audio.InitializeSystem();
    ASSERT_NE(audio.GetSystem(), nullptr);

    ResourceHarness harness;
    harness.manager.SetAudioManager(&audio);
    harness.manager.LoadAsync<Audio>((dir.Path() / "Sounds" / "step.wav").string());
    harness.manager.LoadAsync<Audio>((dir.Path() / "Sounds" / "noise.wav").string());
    ASSERT_TRUE(harness.SyncAll());
    Audio* step = harness.manager.GetResource<Audio>("step.wav");
    ASSERT_NE(step, nullptr);
    EXPECT_NE(step->GetSound(), nullptr);
    Audio* noise = harness.manager.GetResource<Audio>("noise.wav");
    ASSERT_NE(noise, nullptr) << "a sound that does not decode is still listed";
    EXPECT_EQ(noise->GetSound(), nullptr);

    step->Load("renamed.wav");
    EXPECT_EQ(step->GetName(), "renamed.wav");
    EXPECT_NE(step->GetSound(), nullptr) << "renaming keeps the sound";
    step->Unload();
    EXPECT_EQ(step->GetSound(), nullptr);
    step->Unload();

    audio.TerminateSystem();
    EXPECT_EQ(audio.GetSystem(), nullptr);
}

TEST(AudioResource, WithoutAManagerOrSystemThereIsNoSound)
{
    TempDirectory dir;
    WriteWav(dir.Path() / "a.wav", 480, 48000);
    const Audio alone((dir.Path() / "a.wav").string(), nullptr);
    EXPECT_EQ(alone.GetSound(), nullptr);
    EXPECT_EQ(alone.GetName(), "a.wav");
    AudioManager notStarted;
    const Audio early((dir.Path() / "a.wav").c_str(), &notStarted);
    EXPECT_EQ(early.GetSound(), nullptr);
}
