#pragma once

#include "Platform/Audio/FmodCommon.h"
#include "Platform/Audio/Handle.h"

namespace OrvaneEngine::FMOD
{
// One playing sound, made by System::playSound. The pointer is a handle that
// carries a generation: once the sound is stopped or has run out, every call
// returns FMOD_ERR_INVALID_HANDLE, changes nothing and leaves out-parameters
// as they were.
class Channel : SoundLayer::HandleObject
{
public:
    FMOD_RESULT stop();
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT isPlaying(bool* playing); // true while paused too

    FMOD_RESULT setVolume(float volume); // linear gain, any finite value
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setPitch(float pitch); // multiplies the frequency; 0.5 is an octave lower
    FMOD_RESULT getPitch(float* pitch);
    FMOD_RESULT setFrequency(float frequency); // Hz; the file's rate at the start
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setPan(float pan); // -1 left to +1 right, 2D only

    // Loops left; -1 for ever. Counts only while the mode loops (FMOD_LOOP_NORMAL).
    FMOD_RESULT setLoopCount(int loopCount);
    FMOD_RESULT getLoopCount(int* loopCount);
    FMOD_RESULT setMode(FMOD_MODE mode); // only the categories given change
    FMOD_RESULT getMode(FMOD_MODE* mode);

    FMOD_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    FMOD_RESULT get3DMinMaxDistance(float* minDistance, float* maxDistance);
    // Null pointers keep the current value; the alternative pan position is not used.
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                const FMOD_VECTOR* altPanPosition = nullptr);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* position, FMOD_VECTOR* velocity);
};
}
