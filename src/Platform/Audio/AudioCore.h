#pragma once

#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/Mixer.h"
#include "Platform/Audio/Spatial.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>

namespace OrvaneEngine::SoundLayer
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

inline Voice* FindState(Mixer& m, const Handle& h, Voice*) { return m.FindVoice(h); }
inline GroupState* FindState(Mixer& m, const Handle& h, GroupState*) { return m.FindGroup(h); }
inline SoundSlot* FindState(Mixer& m, const Handle& h, SoundSlot*) { return m.FindSound(h); }

// Runs f(state, mixer) on the voice, group or sound that `object` names; a
// stale handle changes nothing and gives FMOD_ERR_INVALID_HANDLE.
template <class State, class F>
FMOD_RESULT With(const void* object, F&& f)
{
    const Handle h = Handle::Of(object);
    return WithMixer(h.system, [&](Mixer& m) -> FMOD_RESULT {
        State* state = FindState(m, h, static_cast<State*>(nullptr));
        return state != nullptr ? ResultOf(f, *state, m) : FMOD_ERR_INVALID_HANDLE;
    });
}

template <class State, class T>
FMOD_RESULT Set(const void* object, T State::*field, T value)
{
    return With<State>(object, [&](State& s, Mixer&) { s.*field = value; });
}

// *out is written only when `object` is live.
template <class State, class T>
FMOD_RESULT Get(const void* object, T State::*field, T* out)
{
    if (out == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return With<State>(object, [&](State& s, Mixer&) { *out = s.*field; });
}

// The controls below are shared by channels and groups, whose states name the
// fields alike. A refused value changes nothing.
template <class State>
FMOD_RESULT SetFinite(const void* object, float State::*field, float value,
                      float minimum = -std::numeric_limits<float>::infinity())
{
    if (!std::isfinite(value) || value < minimum)
        return FMOD_ERR_INVALID_PARAM;
    return Set(object, field, value);
}

template <class State>
FMOD_RESULT SetPan(const void* object, float pan)
{
    if (!std::isfinite(pan))
        return FMOD_ERR_INVALID_PARAM;
    return Set(object, &State::pan, std::clamp(pan, -1.0f, 1.0f));
}

// Null pointers keep (or skip) a value.
template <class State>
FMOD_RESULT Set3DAttributes(const void* object, const FMOD_VECTOR* position, const FMOD_VECTOR* velocity)
{
    if (!IsFinite(position) || !IsFinite(velocity))
        return FMOD_ERR_INVALID_PARAM;
    return With<State>(object, [&](State& s, Mixer&) {
        if (position != nullptr)
            s.position = *position;
        if (velocity != nullptr)
            s.velocity = *velocity;
    });
}

template <class State>
FMOD_RESULT Get3DAttributes(const void* object, FMOD_VECTOR* position, FMOD_VECTOR* velocity)
{
    return With<State>(object, [&](State& s, Mixer&) {
        if (position != nullptr)
            *position = s.position;
        if (velocity != nullptr)
            *velocity = s.velocity;
    });
}
}
