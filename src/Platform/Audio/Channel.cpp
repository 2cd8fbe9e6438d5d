#include "Platform/Audio/Channel.h"

#include "Platform/Audio/AudioCore.h"
#include "Platform/Audio/ModeBits.h"
#include "Platform/Audio/Spatial.h"

#include <algorithm>
#include <cmath>

namespace OrvaneEngine::FMOD
{
using namespace Audio;

FMOD_RESULT Channel::stop()
{
    return WithVoice(this, [](Voice& v, Mixer& m) { m.StopVoice(v); });
}

FMOD_RESULT Channel::setPaused(bool paused)
{
    return WithVoice(this, [&](Voice& v, Mixer&) { v.paused = paused; });
}

FMOD_RESULT Channel::getPaused(bool* paused)
{
    if (paused == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this, [&](Voice& v, Mixer&) { *paused = v.paused; });
}

FMOD_RESULT Channel::setMute(bool mute)
{
    return WithVoice(this, [&](Voice& v, Mixer&) { v.mute = mute; });
}

FMOD_RESULT Channel::getMute(bool* mute)
{
    if (mute == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this, [&](Voice& v, Mixer&) { *mute = v.mute; });
}

FMOD_RESULT Channel::isPlaying(bool* playing)
{
    if (playing == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this, [&](Voice&, Mixer&) { *playing = true; });
}

FMOD_RESULT Channel::setVolume(float volume)
{
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this, [&](Voice& v, Mixer&) { v.volume = volume; });
}

FMOD_RESULT Channel::getVolume(float* volume)
{
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this, [&](Voice& v, Mixer&) { *volume = v.volume; });
}

FMOD_RESULT Channel::setPitch(float pitch)
{
    if (!std::isfinite(pitch) || pitch < 0.0f)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this, [&](Voice& v, Mixer&) { v.pitch = pitch; });
}

FMOD_RESULT Channel::getPitch(float* pitch)
{
    if (pitch == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this, [&](Voice& v, Mixer&) { *pitch = v.pitch; });
}

FMOD_RESULT Channel::setFrequency(float frequency)
{
    if (!std::isfinite(frequency) || frequency < 0.0f)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this, [&](Voice& v, Mixer&) { v.frequency = frequency; });
}

FMOD_RESULT Channel::getFrequency(float* frequency)
{
    if (frequency == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this, [&](Voice& v, Mixer&) { *frequency = v.frequency; });
}

FMOD_RESULT Channel::setPan(float pan)
{
    if (!std::isfinite(pan))
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this, [&](Voice& v, Mixer&) { v.pan = std::clamp(pan, -1.0f, 1.0f); });
}

FMOD_RESULT Channel::setLoopCount(int loopCount)
{
    if (loopCount < -1)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this, [&](Voice& v, Mixer&) { v.loopCount = loopCount; });
}

FMOD_RESULT Channel::getLoopCount(int* loopCount)
{
    if (loopCount == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this, [&](Voice& v, Mixer&) { *loopCount = v.loopCount; });
}

FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    return WithVoice(this, [&](Voice& v, Mixer&) { v.mode = MergeMode(v.mode, mode); });
}

FMOD_RESULT Channel::getMode(FMOD_MODE* mode)
{
    if (mode == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this, [&](Voice& v, Mixer&) { *mode = v.mode; });
}

FMOD_RESULT Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    if (!std::isfinite(minDistance) || !std::isfinite(maxDistance) || minDistance < 0.0f ||
        maxDistance < minDistance)
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this, [&](Voice& v, Mixer&) {
        v.minDistance = minDistance;
        v.maxDistance = maxDistance;
    });
}

FMOD_RESULT Channel::get3DMinMaxDistance(float* minDistance, float* maxDistance)
{
    return WithVoice(this, [&](Voice& v, Mixer&) {
        if (minDistance != nullptr)
            *minDistance = v.minDistance;
        if (maxDistance != nullptr)
            *maxDistance = v.maxDistance;
    });
}

FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                     const FMOD_VECTOR*)
{
    if (!IsFinite(position) || !IsFinite(velocity))
        return FMOD_ERR_INVALID_PARAM;
    return WithVoice(this, [&](Voice& v, Mixer&) {
        if (position != nullptr)
            v.position = *position;
        if (velocity != nullptr)
            v.velocity = *velocity;
    });
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* position, FMOD_VECTOR* velocity)
{
    return WithVoice(this, [&](Voice& v, Mixer&) {
        if (position != nullptr)
            *position = v.position;
        if (velocity != nullptr)
            *velocity = v.velocity;
    });
}
}
