#pragma once

#include "Platform/Audio/FmodCommon.h"
#include "Platform/Audio/Handle.h"

namespace OrvaneEngine::FMOD
{
// A mixing group: the system's master group or a named group under it. Mute,
// volume, pause, pitch and pan act on every channel below and combine with the
// channels' own settings without changing them, so un-pausing a group brings
// back exactly what played before. The pointer is a handle: after release
// (harmless on the master group, a no-op) calls return
// FMOD_ERR_INVALID_HANDLE and do nothing.
class ChannelGroup : SoundLayer::HandleObject
{
public:
    // Its channels and groups move to the group above.
    FMOD_RESULT release();
    FMOD_RESULT stop();
    FMOD_RESULT isPlaying(bool* playing);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setPitch(float pitch); // multiplies the pitch of the channels below
    FMOD_RESULT getPitch(float* pitch);
    FMOD_RESULT setPan(float pan); // added to the pan of 2D channels below
    // Kept for the group's owner; the channels below are not moved.
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                const FMOD_VECTOR* altPanPosition = nullptr);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* position, FMOD_VECTOR* velocity);
};
}
