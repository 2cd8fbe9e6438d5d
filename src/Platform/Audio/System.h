#pragma once

#include "Platform/Audio/FmodCommon.h"
#include "Platform/Audio/Handle.h"

namespace OrvaneEngine::FMOD
{
// The core sound system: sounds, groups, channels and the 3D listener. Made
// and initialised by its Studio::System. Safe to call from any thread. The
// pointer is a handle: once released (through either system) every call
// returns FMOD_ERR_INVALID_HANDLE.
class System : SoundLayer::HandleObject
{
public:
    // Decodes the whole file (`\` or `/` separators). On failure *sound is null
    // and one line on standard error says why.
    FMOD_RESULT createSound(const char* path, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** group); // under master
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** group);
    // A null group plays in master. Fails, leaving *channel as it was, without
    // a valid sound or when every channel is in use.
    FMOD_RESULT playSound(Sound* sound, ChannelGroup* group, bool paused, Channel** channel);

    FMOD_RESULT set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    // Listener 0 only; null pointers keep the current value.
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                        const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
    // Applies the 3D positions set since the last update and reaps finished channels.
    FMOD_RESULT update();
    FMOD_RESULT release();

    // Mixes `frames` frames of 48 kHz interleaved stereo into `buffer`; only
    // the null output renders on request (FMOD_ERR_UNSUPPORTED otherwise).
    FMOD_RESULT Render(float* buffer, int frames);
};
}
