/*
 * Implements the sound system's methods as short calls into a mixer that is found anew each time.
 * `this` serves only as a handle: SerialOf takes the system serial from it, and WithMixer or
 * AudioCore looks the live core up by that serial, so an object released earlier is reported by a
 * result code. Arguments are checked before the mixer is entered, and sounds, groups and voices
 * leave it as handles made from their slot indices.
 */
#include "Platform/Audio/System.h"

#include "Platform/Audio/AudioCore.h"
#include "Platform/Audio/ModeBits.h"
#include "Platform/Audio/Spatial.h"

#include <iostream>

namespace OrvaneEngine::FMOD
{
using namespace SoundLayer;

namespace
{
std::uint32_t SerialOf(const System* system)
{
    return Handle::Of(system).system;
}
}

FMOD_RESULT System::createSound(const char* path, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (exinfo != nullptr)
        return FMOD_ERR_UNSUPPORTED;

    // The empty callback only asks whether the system is still there, so that a released one is
    // refused before the time is spent on decoding.
    const FMOD_RESULT ready = WithMixer(SerialOf(this), [](Mixer&) {});
    if (ready != FMOD_OK)
        return ready;
    // Decoding takes long: no lock is held meanwhile.
    auto samples = std::make_unique<SampleBuffer>();
    std::string error;
    FMOD_RESULT result = DecodeSoundFile(path, *samples, error);
    if (result == FMOD_OK)
    {
        // The mixer is looked up a second time because the system can be released while the file
        // decodes. In that case the callback does not run, *sound stays null and the samples are
        // freed with their unique_ptr.
        result = WithMixer(SerialOf(this), [&](Mixer& m) -> FMOD_RESULT {
            const int index = m.AddSound(std::move(samples), NormalizeMode(mode));
            if (index < 0)
                return FMOD_ERR_MEMORY;
            *sound = m.SoundHandle(index).As<Sound>();
            return FMOD_OK;
        });
        if (result == FMOD_ERR_MEMORY)
            error = "too many sounds";
    }
    // Streaming a null char pointer is undefined, so a null path is printed as an empty name.
    if (result != FMOD_OK && !error.empty())
        std::cerr << "Audio: cannot load \"" << (path != nullptr ? path : "") << "\": " << error << std::endl;
    return result;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    if (group == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // *group is written only on success; unlike createSound, a failure leaves the caller's pointer
    // as it was.
    return WithMixer(SerialOf(this), [&](Mixer& m) -> FMOD_RESULT {
        const int index = m.AddGroup(name);
        if (index < 0)
            return FMOD_ERR_MEMORY;
        *group = m.GroupHandle(index).As<ChannelGroup>();
        return FMOD_OK;
    });
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithMixer(SerialOf(this), [&](Mixer& m) { *group = m.GroupHandle(kMasterGroup).As<ChannelGroup>(); });
}

FMOD_RESULT System::playSound(Sound* sound, ChannelGroup* group, bool paused, Channel** channel)
{
    // Both handles are turned into indices and used within one WithMixer call. Keep it so: an
    // index carried over to a later call could by then mean another slot.
    return WithMixer(SerialOf(this), [&](Mixer& m) -> FMOD_RESULT {
        const SoundSlot* s = m.FindSound(Handle::Of(sound));
        if (s == nullptr)
            return FMOD_ERR_INVALID_HANDLE;
        int groupIndex = kMasterGroup;
        // Only a null group means master. A group handle that is no longer found is an error and
        // does not fall back to master.
        if (group != nullptr)
        {
            const GroupState* g = m.FindGroup(Handle::Of(group));
            if (g == nullptr)
                return FMOD_ERR_INVALID_HANDLE;
            groupIndex = m.IndexOf(*g);
        }
        const int voice = m.StartVoice(m.IndexOf(*s), groupIndex, paused);
        if (voice < 0)
            return FMOD_ERR_CHANNEL_ALLOC;
        if (channel != nullptr)
            *channel = m.VoiceHandle(voice).As<Channel>();
        return FMOD_OK;
    });
}

FMOD_RESULT System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    // The comparisons are negated so that NaN is refused too: NaN >= 0 is false, which makes the
    // test true. Zero is allowed for doppler and rolloff but not for the distance factor.
    if (!(dopplerScale >= 0.0f) || !(distanceFactor > 0.0f) || !(rolloffScale >= 0.0f))
        return FMOD_ERR_INVALID_PARAM;
    return WithMixer(SerialOf(this), [&](Mixer& m) { m.settings = {dopplerScale, distanceFactor, rolloffScale}; });
}

FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                            const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    // Every vector is checked before one is stored, so a bad one leaves the listener wholly
    // unchanged.
    if (listener != 0 || !IsFinite(position) || !IsFinite(velocity) || !IsFinite(forward) || !IsFinite(up))
        return FMOD_ERR_INVALID_PARAM;
    return WithMixer(SerialOf(this), [&](Mixer& m) {
        Listener& l = m.listener;
        if (position != nullptr)
            l.position = *position;
        if (velocity != nullptr)
            l.velocity = *velocity;
        if (forward != nullptr)
            l.forward = *forward;
        if (up != nullptr)
            l.up = *up;
    });
}

FMOD_RESULT System::update()
{
    return WithMixer(SerialOf(this), [](Mixer& m) { m.Update(); });
}

FMOD_RESULT System::release()
{
    return AudioCore::Release(SerialOf(this)) ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT System::Render(float* buffer, int frames)
{
    // The shared_ptr keeps the core alive until the render returns, even if another thread
    // releases the system meanwhile.
    const std::shared_ptr<AudioCore> core = AudioCore::Find(SerialOf(this));
    return core ? core->Render(buffer, frames) : FMOD_ERR_INVALID_HANDLE;
}
}
