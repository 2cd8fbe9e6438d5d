/*
 * Turns calls on a channel handle into changes to the voice it names. The object pointer is never
 * dereferenced: With, Set and Get unpack it, find the system and run under the mixer's lock.
 * Values are checked before the lookup, so a bad value gives FMOD_ERR_INVALID_PARAM even on a
 * stale handle.
 */
#include "Platform/Audio/Channel.h"

#include "Platform/Audio/AudioCore.h"
#include "Platform/Audio/ModeBits.h"

#include <cmath>

namespace OrvaneEngine::FMOD
{
using namespace SoundLayer;

// Stopping moves the voice's generation on, so a second stop on the same pointer gives
// FMOD_ERR_INVALID_HANDLE.
FMOD_RESULT Channel::stop()
{
    return With<Voice>(this, [](Voice& v, Mixer& m) { m.StopVoice(v); });
}

FMOD_RESULT Channel::setPaused(bool paused)
{
    return Set(this, &Voice::paused, paused);
}

FMOD_RESULT Channel::getPaused(bool* paused)
{
    return Get(this, &Voice::paused, paused);
}

FMOD_RESULT Channel::setMute(bool mute)
{
    return Set(this, &Voice::mute, mute);
}

FMOD_RESULT Channel::getMute(bool* mute)
{
    return Get(this, &Voice::mute, mute);
}

// This never writes false: a finished voice fails the lookup, so callers must look at the result
// as well.
FMOD_RESULT Channel::isPlaying(bool* playing)
{
    if (playing == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return With<Voice>(this, [&](Voice&, Mixer&) { *playing = true; });
}

FMOD_RESULT Channel::setVolume(float volume)
{
    return SetFinite(this, &Voice::volume, volume);
}

FMOD_RESULT Channel::getVolume(float* volume)
{
    return Get(this, &Voice::volume, volume);
}

FMOD_RESULT Channel::setPitch(float pitch)
{
    return SetFinite(this, &Voice::pitch, pitch, 0.0f);
}

FMOD_RESULT Channel::getPitch(float* pitch)
{
    return Get(this, &Voice::pitch, pitch);
}

// 0 is accepted and holds the voice in place: it stays live but doesn't advance.
FMOD_RESULT Channel::setFrequency(float frequency)
{
    return SetFinite(this, &Voice::frequency, frequency, 0.0f);
}

FMOD_RESULT Channel::getFrequency(float* frequency)
{
    return Get(this, &Voice::frequency, frequency);
}

FMOD_RESULT Channel::setPan(float pan)
{
    return SetPan<Voice>(this, pan);
}

// 0 plays to the end once. The mixer counts this same field down at each wrap, so getLoopCount
// gives what is left.
FMOD_RESULT Channel::setLoopCount(int loopCount)
{
    if (loopCount < -1)
        return FMOD_ERR_INVALID_PARAM;
    return Set(this, &Voice::loopCount, loopCount);
}

FMOD_RESULT Channel::getLoopCount(int* loopCount)
{
    return Get(this, &Voice::loopCount, loopCount);
}

// The new mode depends on the old one, so both the read and the write happen under one lock.
FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    return With<Voice>(this, [&](Voice& v, Mixer&) { v.mode = MergeMode(v.mode, mode); });
}

FMOD_RESULT Channel::getMode(FMOD_MODE* mode)
{
    return Get(this, &Voice::mode, mode);
}

FMOD_RESULT Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    if (!std::isfinite(minDistance) || !std::isfinite(maxDistance) || minDistance < 0.0f ||
        maxDistance < minDistance)
        return FMOD_ERR_INVALID_PARAM;
    // Both limits change under one lock, so no block is mixed with a new minimum and an old
    // maximum.
    return With<Voice>(this, [&](Voice& v, Mixer&) {
        v.minDistance = minDistance;
        v.maxDistance = maxDistance;
    });
}

FMOD_RESULT Channel::get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    return With<Voice>(this, [&](Voice& v, Mixer&) {
        if (minDistance != nullptr)
            *minDistance = v.minDistance;
        if (maxDistance != nullptr)
            *maxDistance = v.maxDistance;
    });
}

// A voice that has been through an update is heard at the new position only after the next one.
FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                     const FMOD_VECTOR*)
{
    return Set3DAttributes<Voice>(this, position, velocity);
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* position, FMOD_VECTOR* velocity)
{
    return Get3DAttributes<Voice>(this, position, velocity);
}
}
