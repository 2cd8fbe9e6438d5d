/*
 * Turns calls on a group handle into changes to the mixer's group state, by the same locked lookup
 * as channels use. Setters store only the group's own value; the mixer combines it with the groups
 * above when it mixes a block, so no voice is touched. Structural calls pass the group's slot
 * index, which is how voices and child groups refer to it.
 */
#include "Platform/Audio/ChannelGroup.h"

#include "Platform/Audio/AudioCore.h"

namespace OrvaneEngine::FMOD
{
using namespace SoundLayer;

FMOD_RESULT ChannelGroup::release()
{
    return With<GroupState>(this, [](GroupState& g, Mixer& m) { m.ReleaseGroup(m.IndexOf(g)); });
}

// Ends the voices in this group and in the groups below it; the group itself stays usable.
FMOD_RESULT ChannelGroup::stop()
{
    return With<GroupState>(this, [](GroupState& g, Mixer& m) { m.StopGroup(m.IndexOf(g)); });
}

// Paused voices count as playing, and so do those in groups further down.
FMOD_RESULT ChannelGroup::isPlaying(bool* playing)
{
    if (playing == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return With<GroupState>(this, [&](GroupState& g, Mixer& m) { *playing = m.GroupIsPlaying(m.IndexOf(g)); });
}

FMOD_RESULT ChannelGroup::setPaused(bool paused)
{
    return Set(this, &GroupState::paused, paused);
}

FMOD_RESULT ChannelGroup::getPaused(bool* paused)
{
    return Get(this, &GroupState::paused, paused);
}

FMOD_RESULT ChannelGroup::setMute(bool mute)
{
    return Set(this, &GroupState::mute, mute);
}

FMOD_RESULT ChannelGroup::getMute(bool* mute)
{
    return Get(this, &GroupState::mute, mute);
}

FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    return SetFinite(this, &GroupState::volume, volume);
}

FMOD_RESULT ChannelGroup::getVolume(float* volume)
{
    return Get(this, &GroupState::volume, volume);
}

FMOD_RESULT ChannelGroup::setPitch(float pitch)
{
    return SetFinite(this, &GroupState::pitch, pitch, 0.0f);
}

FMOD_RESULT ChannelGroup::getPitch(float* pitch)
{
    return Get(this, &GroupState::pitch, pitch);
}

// The value is clamped to -1..1 here, but the sum along the group chain can go beyond that.
FMOD_RESULT ChannelGroup::setPan(float pan)
{
    return SetPan<GroupState>(this, pan);
}

FMOD_RESULT ChannelGroup::set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity,
                                          const FMOD_VECTOR*)
{
    return Set3DAttributes<GroupState>(this, position, velocity);
}

FMOD_RESULT ChannelGroup::get3DAttributes(FMOD_VECTOR* position, FMOD_VECTOR* velocity)
{
    return Get3DAttributes<GroupState>(this, position, velocity);
}
}
