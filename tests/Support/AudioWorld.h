#pragma once

#include "Components/AudioListener.h"
#include "Components/AudioSource.h"
#include "Platform/Audio/Fmod.h"
#include "System/Event/FrameEvents.h"
#include "System/General/AudioManager.h"
#include "System/Graphics/Audio.h"

#include "Support/AudioFixture.h"
#include "Support/FactoryFixture.h"
#include "Support/ResourceHarness.h"
#include "Support/ScopedEnv.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

namespace OrvaneTest
{
// The audio system wired as the engine wires it: a factory with its pools, a resource
// manager with workers, and the audio manager between them, on the null output (the SDL
// output when asked), mixed on request. Sounds are written into a temporary folder at
// test time and loaded by file name.
class AudioWorld : public World
{
public:
    explicit AudioWorld(const char* output = "null")
    {
        ScopedEnv chosen("ORVANE_AUDIO_OUTPUT", output);
        audio.SetGameObjectFactory(&factory);
        audio.SetSystemEventManager(&systemEvents);
        audio.SetScheduler(&resources.scheduler);
        audio.SetResouceManager(&resources.manager);
        audio.InitializeSystem();
        factory.SetAudioManager(&audio);
        factory.SetResourceManager(&resources.manager);
        resources.manager.SetAudioManager(&audio);
    }
    ~AudioWorld()
    {
        factory.ClearFactory();
        audio.TerminateSystem();
    }
    AudioWorld(const AudioWorld&) = delete;
    AudioWorld& operator=(const AudioWorld&) = delete;

    std::string PathOf(const std::string& file) const { return (folder.Path() / file).string(); }

    // A mono file holding level in every frame.
    std::string WriteConstant(const std::string& file, float level, int frames, int rate = kRate)
    {
        WriteSound(PathOf(file), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, frames, [=](int, int) { return level; });
        return PathOf(file);
    }
    // A mono sine of amplitude 0.5.
    std::string WriteSine(const std::string& file, double hz, int frames, int rate = kRate,
                          int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
    {
        WriteSound(PathOf(file), format, rate, 1, frames,
                   [=](int f, int) { return float(0.5 * std::sin(2.0 * std::numbers::pi * hz * f / rate)); });
        return PathOf(file);
    }

    // Writes a constant file and loads it.
    void LoadConstant(const std::string& file, float level, int frames)
    {
        Load({WriteConstant(file, level, frames)});
    }

    // Loads the files and finishes them as the main thread does.
    void Load(const std::vector<std::string>& paths)
    {
        for (const std::string& path : paths)
            resources.manager.LoadAsync<OrvaneEngine::Audio>(path);
        ASSERT_TRUE(resources.SyncAll());
    }
    // The loaded sound of that file name (one more reference on it), or null.
    OrvaneEngine::Audio* Sound(const std::string& file)
    {
        return resources.manager.GetResource<OrvaneEngine::Audio>(file);
    }

    // A new object with a source of the given mode on it.
    OrvaneEngine::AudioSource* Source(OrvaneEngine::AudioSource::AudioMode mode = OrvaneEngine::AudioSource::MODE_2D)
    {
        OrvaneEngine::GameObject* object = Create();
        object->AddComponent<OrvaneEngine::AudioSource>();
        OrvaneEngine::AudioSource* source = object->GetComponent<OrvaneEngine::AudioSource>();
        source->SetMode(mode);
        return source;
    }
    // A source playing the loaded file.
    OrvaneEngine::AudioSource* Playing(const std::string& file,
                                       OrvaneEngine::AudioSource::AudioMode mode = OrvaneEngine::AudioSource::MODE_2D)
    {
        OrvaneEngine::AudioSource* source = Source(mode);
        source->SetSound(file);
        source->PlayAudio();
        return source;
    }

    // What arrived for the objects (sounds they waited for) is handed to them.
    void Deliver() { factory.Update(); }

    std::vector<float> Render(int frames)
    {
        std::vector<float> out(std::size_t(frames) * 2, -99.0f);
        EXPECT_EQ(audio.GetSystem()->Render(out.data(), frames), OrvaneEngine::FMOD_OK);
        return out;
    }
    // Past any gain glide, so that the next block shows settled levels.
    void Settle() { Render(OrvaneEngine::SoundLayer::kRampFrames * 2); }
    // The settled level heard on one side (0 left, 1 right).
    float Heard(int side)
    {
        Settle();
        return Side(Render(256), side).back();
    }

    TempDirectory folder;
    ResourceHarness resources;
    OrvaneEngine::AudioManager audio;
};

// Counts the frame tasks' sync events a manager delivers.
struct GameSyncCounter
{
    unsigned posts = 0;
    OrvaneEngine::EventListener listener;

    explicit GameSyncCounter(OrvaneEngine::EventManager& events)
    {
        listener.Register(&events, this, &GameSyncCounter::OnSync);
    }
    void OnSync(OrvaneEngine::GameSyncEvent*) { ++posts; }
};

// The same world for a test fixture.
class AudioWorldFixture : public testing::Test, public AudioWorld
{
};
}
