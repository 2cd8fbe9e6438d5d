#include "Platform/Audio/ChannelGroup.h"

#include "Platform/Audio/AudioCore.h"
#include "Platform/Audio/Spatial.h"

#include <algorithm>
#include <cmath>

namespace OrvaneEngine::FMOD
{
using namespace Audio;

FMOD_RESULT ChannelGroup::release()
{
    return WithGroup(this, [](GroupState& g, Mixer& m) { m.ReleaseGroup(m.IndexOf(g)); });
}

FMOD_RESULT ChannelGroup::stop()
{
    return WithGroup(this, [](GroupState& g, Mixer& m) { m.StopGroup(m.IndexOf(g)); });
}

FMOD_RESULT ChannelGroup::isPlaying(bool* playing)
{
    if (playing == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithGroup(this, [&](GroupState& g, Mixer& m) { *playing = m.GroupIsPlaying(m.IndexOf(g)); });
}

FMOD_RESULT ChannelGroup::setPaused(bool paused)
{
    return WithGroup(this, [&](GroupState& g, Mixer&) { g.paused = paused; });
}

FMOD_RESULT ChannelGroup::getPaused(bool* paused)
{
    if (paused == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithGroup(this, [&](GroupState& g, Mixer&) { *paused = g.paused; });
}

FMOD_RESULT ChannelGroup::setMute(bool mute)
{
    return WithGroup(this, [&](GroupState& g, Mixer&) { g.mute = mute; });
}

FMOD_RESULT ChannelGroup::getMute(bool* mute)
{
    if (mute == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithGroup(this, [&](GroupState& g, Mixer&) { *mute = g.mute; });
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    if (!std::isfinite(volume))
        return FMOD_ERR_INVALID_PARAM;
    return WithGroup(this, [&](GroupState& g, Mixer&) { g.volume = volume; });
}

FMOD_RESULT ChannelGroup::getVolume(float* volume)
{
    if (volume == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithGroup(this, [&](GroupState& g, Mixer&) { *volume = g.volume; });
}

FMOD_RESULT ChannelGroup::setPitch(float pitch)
{
    if (!std::isfinite(pitch) || pitch < 0.0f)
        return FMOD_ERR_INVALID_PARAM;
    return WithGroup(this, [&](GroupState& g, Mixer&) { g.pitch = pitch; });
}

FMOD_RESULT ChannelGroup::getPitch(float* pitch)
{
    if (pitch == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return WithGroup(this, [&](GroupState& g, Mixer&) { *pitch = g.pitch; });
}

FMOD_RESULT ChannelGroup::setPan(float pan)
{
    if (!std::isfinite(pan))
        return FMOD_ERR_INVALID_PARAM;
    return WithGroup(this, [&](GroupState& g, Mixer&) { g.pan = std::clamp(pan, -1.0f, 1.0f); });
}

FMOD_RESULT ChannelGroup::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                          const FMOD_VECTOR*)
{
    if (!IsFinite(position) || !IsFinite(velocity))
        return FMOD_ERR_INVALID_PARAM;
    return WithGroup(this, [&](GroupState& g, Mixer&) {
        if (position != nullptr)
            g.position = *position;
        if (velocity != nullptr)
            g.velocity = *velocity;
    });
}

FMOD_RESULT ChannelGroup::get3DAttributes(FMOD_VECTOR* position, FMOD_VECTOR* velocity)
{
    return WithGroup(this, [&](GroupState& g, Mixer&) {
        if (position != nullptr)
            *position = g.position;
        if (velocity != nullptr)
            *velocity = g.velocity;
    });
}
}
