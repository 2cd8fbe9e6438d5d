// The audio system at play: 64 looping 3D sources on moving objects and a moving listener.
// Each 60 Hz frame moves every object and its source, runs the manager's frame task and
// mixes the frame's sound on the null output. Goal: one simulated second in under 20 ms
// (2 % of a core), within 1.5x of AudioMixerBench's 64 bare channels.

#include "Components/AudioListener.h"
#include "Components/AudioSource.h"
#include "Components/Transform.h"
#include "Platform/Audio/Fmod.h"
#include "Platform/Audio/Mixer.h"
#include "System/Event/EventManager.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/General/AudioManager.h"
#include "System/Graphics/Audio.h"

#include "ToneFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace OrvaneEngine;

namespace
{
constexpr int kSources = 64;
constexpr int kFramesPerSecond = 60;
constexpr int kMixPerFrame = SoundLayer::kOutputRate / kFramesPerSecond;

struct Scene
{
    EventManager systemEvents;
    EventManager transformEvents;
    GameObjectFactory factory;
    AudioManager audio;
    std::filesystem::path file;
    std::unique_ptr<Audio> tone;
    std::vector<AudioSource*> sources;
    Transform* listener = nullptr;

    explicit Scene(int fileChannels)
    {
        setenv("ORVANE_AUDIO_OUTPUT", "null", 1);
        factory.SetSystemEventManager(&systemEvents);
        factory.SetTransformEventManager(&transformEvents);
        factory.MakeFactories();
        audio.SetGameObjectFactory(&factory);
        audio.SetSystemEventManager(&systemEvents);
        audio.InitializeSystem();
        factory.SetAudioManager(&audio);
        file = WriteTone("audio_bench", fileChannels);
        tone = std::make_unique<Audio>(file.string(), &audio);

        GameObject* ears = factory.CreateGameObject(GFactory::kAnyIndex);
        ears->AddComponent<AudioListener>();
        listener = ears->GetComponent<Transform>();
        for (int i = 0; i < kSources; ++i)
        {
            GameObject* object = factory.CreateGameObject(GFactory::kAnyIndex);
            object->AddComponent<AudioSource>();
            AudioSource* source = object->GetComponent<AudioSource>();
            source->SetSoundPointer(tone.get());
            source->SetMode(AudioSource::MODE_3D);
            source->SetLoop(true);
            source->Set3DArea(1.0f, 100.0f);
            // Every channel resamples, as the bare channels do.
            source->SetFrequency(AudioSource::kNormalFrequency * (0.8f + 0.01f * float(i)));
            // Half with inverse roll-off, half with linear.
            if (i % 2)
                source->PlayAudioAtPosition(Vec3(10, 0, 0));
            else
                source->PlayAudio();
            sources.push_back(source);
        }
        systemEvents.ClearEvents();
        transformEvents.ClearEvents();
    }

    ~Scene()
    {
        factory.ClearFactory();
        tone->Unload();
        audio.TerminateSystem();
        std::filesystem::remove(file);
    }

    void Frame(float t, std::vector<float>& mix)
    {
        listener->SetLocalPosition(Vec3(std::sin(t), 0.0f, std::cos(t)));
        listener->SetLocalRotation(Vec3(0.0f, t * 10.0f, 0.0f));
        listener->UpdateMatrix();
        for (std::size_t i = 0; i < sources.size(); ++i)
        {
            const float a = t + float(i);
            const Vec3 position(10.0f * std::cos(a), 0.0f, 10.0f * std::sin(a));
            sources[i]->GetOwner()->GetComponent<Transform>()->SetLocalPosition(position);
            sources[i]->SetPosition(position);
        }
        audio.Update(1.0f / kFramesPerSecond);
        audio.GetSystem()->Render(mix.data(), kMixPerFrame);
        // The main thread delivers these each frame.
        systemEvents.ClearEvents();
        transformEvents.ClearEvents();
    }
};

// state.range(0): channels in the sound file (1 or 2).
void SixtyFourMovingSources(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    std::vector<float> mix(std::size_t(kMixPerFrame) * 2);
    float t = 0.0f;
    for (auto _ : state)
    {
        for (int frame = 0; frame < kFramesPerSecond; ++frame)
        {
            scene.Frame(t, mix);
            t += 0.01f;
            benchmark::DoNotOptimize(mix.data());
        }
    }
    // The time of one iteration is the time of one simulated second.
    state.SetItemsProcessed(state.iterations() * SoundLayer::kOutputRate);
    bool playing = true;
    for (AudioSource* source : scene.sources)
        playing = playing && source->IsPlaying();
    if (!playing)
        state.SkipWithError("a source stopped playing");
}
BENCHMARK(SixtyFourMovingSources)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
