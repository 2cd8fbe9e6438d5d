// Mixing cost of the sound layer: 64 looping 3D channels into 48 kHz stereo.
// Goal: one second of sound mixes in under 20 ms (2 % of a core).

#include "Platform/Audio/Fmod.h"
#include "Platform/Audio/Mixer.h"

#include "ToneFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace OrvaneEngine;

namespace
{
constexpr int kRate = SoundLayer::kOutputRate;
constexpr int kBlock = 512; // frames per device callback

// state.range(0): channels in the sound file (1 or 2).
void MixSixtyFour3DChannels(benchmark::State& state)
{
    setenv("ORVANE_AUDIO_OUTPUT", "null", 1);
    FMOD::Studio::System* studio = nullptr;
    FMOD::System* system = nullptr;
    FMOD::Studio::System::create(&studio);
    studio->getLowLevelSystem(&system);
    studio->initialize(512, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr);
    system->set3DSettings(1.0f, 1.0f, 1.0f);

    const auto path = WriteTone("mixer_bench", int(state.range(0)));
    FMOD::Sound* sound = nullptr;
    system->createSound(path.string().c_str(), FMOD_DEFAULT, nullptr, &sound);
    std::vector<FMOD::Channel*> channels;
    for (int i = 0; i < 64; ++i)
    {
        FMOD::Channel* channel = nullptr;
        system->playSound(sound, nullptr, true, &channel);
        channel->setMode(FMOD_3D | FMOD_LOOP_NORMAL | (i % 2 ? FMOD_3D_LINEARROLLOFF : FMOD_3D_INVERSEROLLOFF));
        channel->set3DMinMaxDistance(1.0f, 100.0f);
        channel->setPitch(0.8f + 0.01f * float(i)); // every channel resamples
        channel->setPaused(false);
        channels.push_back(channel);
    }

    std::vector<float> block(kBlock * 2);
    float t = 0.0f;
    for (auto _ : state)
    {
        // One second of sound, the sources moving once per 60 Hz frame.
        for (int frame = 0; frame < kRate; frame += kBlock)
        {
            if (frame % 800 < kBlock)
            {
                for (std::size_t i = 0; i < channels.size(); ++i)
                {
                    const float a = t + float(i);
                    const FMOD_VECTOR position{10.0f * std::cos(a), 0.0f, 10.0f * std::sin(a)};
                    channels[i]->set3DAttributes(&position, nullptr, nullptr);
                }
                system->update();
                t += 0.01f;
            }
            system->Render(block.data(), kBlock);
            benchmark::DoNotOptimize(block.data());
        }
    }
    // The time of one iteration is the time to mix one second of sound.
    state.SetItemsProcessed(state.iterations() * kRate);

    studio->release();
    std::filesystem::remove(path);
}
BENCHMARK(MixSixtyFour3DChannels)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
