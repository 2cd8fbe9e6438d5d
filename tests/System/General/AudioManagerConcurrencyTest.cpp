/*
 * Stress tests that run audio work on several threads at once and check the totals afterwards. In
 * the first, scheduler workers run the frame task, one thread mixes blocks, another queues frames,
 * and the main thread steers sources and pumps both event queues. In the second, a sound is
 * loaded, played and unloaded round after round while SDL's own thread mixes. Both must let the
 * threads overlap for a while, hence the sleeps and the minimum round count.
 */
#include "Components/Transform.h"
#include "System/Event/FrameEvents.h"
#include "System/Event/ResourceEvents.h"

#include "Support/AudioWorld.h"
#include "Support/WaitUntil.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
using AudioManagerConcurrency = AudioWorldFixture;

// The frame task on the scheduler's workers (sound system update, listener walk, sync
// post) while a device thread mixes, the main thread starts, steers and stops sources,
// and the workers create the sounds it asked for.
TEST_F(AudioManagerConcurrency, FrameTasksRunWhileSourcesPlayAndSoundsLoad)
{
    constexpr unsigned kFrames = 300;
    WriteSine("tone.wav", 440.0, 4800);
    Load({PathOf("tone.wav")});
    GameObject* ears = Create();
    ears->AddComponent<AudioListener>();
    // The listener is posed and its matrix built before the other threads start, and the test
    // never moves it again.
    TransformOf(ears).SetLocalRotation(Vec3(0, 30, 0));
    TransformOf(ears).UpdateMatrix();
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 16; ++i)
    {
        // Odd indices are 3D and even ones 2D, so 8 of the 16 sources take each path.
        sources.push_back(Source(i % 2 ? AudioSource::MODE_3D : AudioSource::MODE_2D));
        sources.back()->SetSound("tone.wav");
        sources.back()->SetLoop(true);
    }
    std::vector<std::string> later;
    for (int i = 0; i < 8; ++i)
        later.push_back(WriteSine("later" + std::to_string(i) + ".wav", 220.0 + i, 2400));
    GameSyncCounter sync(systemEvents);

    std::atomic<bool> done{false};
    std::thread device([&] {
        std::vector<float> block(512 * 2);
        while (!done)
            audio.GetSystem()->Render(block.data(), 512);
    });
    std::thread frames([&] {
        for (unsigned i = 0; i < kFrames; ++i)
        {
            resources.scheduler.AddTask(&audio, &AudioManager::Update, 1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    for (const std::string& path : later)
        resources.manager.LoadAsync<Audio>(path);
    // Goes on until both conditions are met: all 300 updates have run and at least 50 rounds are
    // done.
    for (int round = 0; audio.GetUpdateCount() < kFrames || round < 50; ++round)
    {
        for (std::size_t i = 0; i < sources.size(); ++i)
        {
            AudioSource& s = *sources[i];
            // Staggers the stops: source 0 stops in rounds 0, 3, 6, source 1 in rounds 2, 5, 8,
            // and the rest play meanwhile.
            if ((round + int(i)) % 3 == 0)
                s.Stop();
            else
                s.SetPosition(Vec3(float(round % 7), 0, float(i))).PlayAudio();
            s.SetVolume(0.5f);
        }
        resources.events.Update();
        systemEvents.Update();
        std::this_thread::yield();
    }
    frames.join();
    ASSERT_TRUE(WaitUntil([&] { return audio.GetUpdateCount() == kFrames; }));
    // The mixer is stopped only after the last update has been counted, so mixing overlaps the
    // whole run of frames.
    done = true;
    device.join();
    ASSERT_TRUE(resources.SyncAll());
    systemEvents.Update();
    EXPECT_EQ(sync.posts, kFrames);
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(Sound("later" + std::to_string(i) + ".wav")->GetSound(), nullptr);
}

// Sounds freed while SDL's device thread mixes them: every source forgets its sound first,
// and nothing reads the freed resource or its samples afterwards.
TEST(AudioSourceConcurrency, UnloadingWhileTheDeviceMixesLeavesNothingBehind)
{
    // SDL picks its driver when audio is initialised, so the variable has to be set before the
    // world is built.
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    AudioWorld world("sdl");
    const std::string path = world.WriteSine("loop.wav", 440.0, 2400);
    std::vector<AudioSource*> sources;
    for (int i = 0; i < 8; ++i)
    {
        sources.push_back(world.Source(i % 2 ? AudioSource::MODE_3D : AudioSource::MODE_2D));
        sources.back()->SetSound("loop.wav");
        sources.back()->SetLoop(true);
    }
    for (int round = 0; round < 6; ++round)
    {
        world.Load({path});
        for (AudioSource* source : sources)
            source->PlayAudio(); // the first round's wait for the sound, the others' at once
        world.Deliver();
        for (AudioSource* source : sources)
            ASSERT_TRUE(source->IsPlaying());
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        // Rounds 0, 2 and 4 unload the one sound through a queued event, rounds 1, 3 and 5 unload
        // everything directly.
        if (round % 2 == 0)
        {
            world.resources.events.QueueEvent<ResourceToUnloadEvent<Audio>>("loop.wav");
            world.resources.events.Update();
        }
        else
            world.resources.manager.UnloadAllResource();
        for (AudioSource* source : sources)
        {
            EXPECT_EQ(source->GetAudio(), nullptr);
            EXPECT_FALSE(source->IsPlaying());
            // Calls on the stopped channel.
            source->SetVolume(0.25f);
            source->SetPosition(Vec3(1, 2, 3)).Unpause();
        }
        // The device keeps mixing after the unload, giving a late read of the freed samples time
        // to happen.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}
}
