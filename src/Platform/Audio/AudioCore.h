#pragma once

#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/Mixer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>

namespace OrvaneEngine::Audio
{
// One sound system: the mixer and its output. Cores are found by the serial
// their handles carry; a released core leaves the table at once, so its
// handles turn stale, and lives on while a call still holds it.
class AudioCore
{
public:
    explicit AudioCore(std::uint32_t serial) : mixer(serial) {}
    ~AudioCore();

    static std::uint32_t Create();
    static std::shared_ptr<AudioCore> Find(std::uint32_t serial);
    // Closes the core and drops it from the table; false when it was gone.
    static bool Release(std::uint32_t serial);

    FMOD_RESULT Initialize(int maxChannels);
    FMOD_RESULT Render(float* buffer, int frames);

    Mixer mixer;

private:
    void Close();

    std::mutex lifeMutex_; // initialise, render and close; taken before the mixer's
    std::unique_ptr<AudioOutput> output_;
    bool initialized_ = false;
};

template <class F, class... Args>
FMOD_RESULT ResultOf(F& f, Args&... args)
{
    if constexpr (std::is_void_v<std::invoke_result_t<F&, Args&...>>)
    {
        f(args...);
        return FMOD_OK;
    }
    else
        return f(args...);
}

// Runs f(mixer) under the mixer's lock when `serial` names an open system.
template <class F>
FMOD_RESULT WithMixer(std::uint32_t serial, F&& f)
{
    const std::shared_ptr<AudioCore> core = AudioCore::Find(serial);
    if (!core)
        return FMOD_ERR_INVALID_HANDLE;
    std::lock_guard lock(core->mixer.Mutex());
    if (!core->mixer.IsOpen())
        return FMOD_ERR_UNINITIALIZED;
    return ResultOf(f, core->mixer);
}

// Runs f(voice, mixer) when `channel` is a live channel; else changes nothing.
template <class F>
FMOD_RESULT WithVoice(const void* channel, F&& f)
{
    const Handle h = Handle::Of(channel);
    return WithMixer(h.system, [&](Mixer& m) -> FMOD_RESULT {
        Voice* v = m.FindVoice(h);
        return v != nullptr ? ResultOf(f, *v, m) : FMOD_ERR_INVALID_HANDLE;
    });
}

template <class F>
FMOD_RESULT WithGroup(const void* group, F&& f)
{
    const Handle h = Handle::Of(group);
    return WithMixer(h.system, [&](Mixer& m) -> FMOD_RESULT {
        GroupState* g = m.FindGroup(h);
        return g != nullptr ? ResultOf(f, *g, m) : FMOD_ERR_INVALID_HANDLE;
    });
}

template <class F>
FMOD_RESULT WithSound(const void* sound, F&& f)
{
    const Handle h = Handle::Of(sound);
    return WithMixer(h.system, [&](Mixer& m) -> FMOD_RESULT {
        SoundSlot* s = m.FindSound(h);
        return s != nullptr ? ResultOf(f, *s, m) : FMOD_ERR_INVALID_HANDLE;
    });
}
}
