/*
 * Runs a mixer, a frame task, a loader and three players against one audio system at once, as a
 * stress test whose result must not depend on how the threads interleave. The loader and the
 * players have a fixed amount of work and are joined first; the mixer and the frame task loop on
 * an atomic flag until that work is over. The test then asserts that no rendered sample was
 * infinite or NaN and that nothing plays at the end.
 */
#include "Support/AudioFixture.h"

#include <atomic>
#include <thread>

namespace OrvaneTest
{
using namespace OrvaneEngine;

namespace
{
using AudioConcurrency = AudioFixture;

// The engine's callers at once: a device pulling blocks, the frame task's
// update and listener, game code starting and steering sounds, and a loader
// creating and releasing sounds that may be playing.
TEST_F(AudioConcurrency, ThreadsStartAndStopSoundsWhileTheMixerRuns)
{
    FMOD::ChannelGroup* sfx = Group("sfx");
    const auto tonePath = Path("tone.wav");
    WriteSound(tonePath, SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 1, 2000,
               [](int f, int) { return float(0.2 * std::sin(f * 0.05)); });
    FMOD::Sound* shared = Load(tonePath, FMOD_LOOP_NORMAL);

    std::atomic<bool> done{false};
    std::atomic<bool> finite{true};
    std::thread mixer([&] {
        std::vector<float> block(512 * 2);
        while (!done)
        {
            system->Render(block.data(), 512);
            for (float x : block)
                if (!std::isfinite(x))
                    finite = false;
        }
    });
    std::thread frameTask([&] {
        float t = 0.0f;
        while (!done)
        {
            const FMOD_VECTOR position{std::sin(t), 0.0f, std::cos(t)};
            system->set3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
            studio->update();
            t += 0.01f;
        }
    });
    std::thread loader([&] {
        for (int i = 0; i < 40; ++i)
        {
            FMOD::Sound* sound = nullptr;
            system->createSound(tonePath.string().c_str(), FMOD_LOOP_NORMAL, nullptr, &sound);
            FMOD::Channel* channel = nullptr;
            system->playSound(sound, sfx, false, &channel);
            sound->release(); // while it plays
            channel->setVolume(0.5f);
        }
    });
    std::vector<std::thread> players;
    for (int p = 0; p < 3; ++p)
        players.emplace_back([&, p] {
            std::vector<FMOD::Channel*> mine;
            for (int i = 0; i < 400; ++i)
            {
                FMOD::Channel* channel = nullptr;
                system->playSound(shared, p == 0 ? sfx : nullptr, i % 2 == 0, &channel);
                if (channel == nullptr)
                    continue;
                channel->setMode(i % 3 == 0 ? FMOD_3D : FMOD_2D);
                channel->setPitch(0.5f + float(i % 4) * 0.25f);
                channel->setPaused(false);
                mine.push_back(channel);
                // Holds a player to 20 live channels, so starting and stopping overlap.
                if (mine.size() > 20)
                {
                    mine.front()->stop();
                    mine.erase(mine.begin());
                }
                // Multiples of 100 pause the master and the other multiples of 50 resume it: 0
                // pauses, 50 resumes. Three players do this unsynchronised, so the state left
                // behind is open, and it is reset after the joins.
                if (i % 50 == 0)
                    master->setPaused(i % 100 == 0);
            }
            for (FMOD::Channel* channel : mine)
                channel->stop();
        });

    loader.join();
    for (std::thread& t : players)
        t.join();
    master->setPaused(false);
    // The loader's looping sounds never end by themselves, so they are stopped here.
    sfx->stop();
    done = true;
    mixer.join();
    frameTask.join();

    EXPECT_TRUE(finite);
    // Starts as true, so that only the call can turn it false.
    bool playing = true;
    EXPECT_EQ(master->isPlaying(&playing), FMOD_OK);
    EXPECT_FALSE(playing);
}
}
}
