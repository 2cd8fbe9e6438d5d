/*
 * Wraps one FMOD channel group and forwards chained calls to it, mostly through the helpers of
 * ChannelControls.h. The wrapper may be empty, by default or after a move, and its controls then
 * do nothing. Destruction and move assignment both go through Release, which asks AudioManager
 * whether the group is its own to free.
 */
#include "System/General/AudioGroup.h"

#include "Platform/Audio/Fmod.h"
#include "System/General/AudioManager.h"
#include "System/General/ChannelControls.h"
#include "System/General/FmodVector.h"

#include <utility>

namespace OrvaneEngine
{
AudioGroup::~AudioGroup()
{
    Release();
}

AudioGroup::AudioGroup(AudioGroup&& other) noexcept : m_group(std::exchange(other.m_group, nullptr))
{
}

AudioGroup& AudioGroup::operator=(AudioGroup&& other) noexcept
{
    // On self-assignment Release would null m_group before the exchange reads it, and the group
    // would be lost.
    if (this != &other)
    {
        Release();
        m_group = std::exchange(other.m_group, nullptr);
    }
    return *this;
}

void AudioGroup::Release()
{
    if (m_group && !AudioManager::HoldsGroup(m_group))
        m_group->release();
    m_group = nullptr;
}

bool AudioGroup::IsMute() const { return IsMuteOf(m_group); }
bool AudioGroup::IsPlaying() const { return IsPlayingOf(m_group); }
bool AudioGroup::IsPaused() const { return IsPausedOf(m_group); }

AudioGroup& AudioGroup::Stop()
{
    StopOf(m_group);
    return *this;
}

AudioGroup& AudioGroup::Pause()
{
    PauseOf(m_group, true);
    return *this;
}

AudioGroup& AudioGroup::Unpause()
{
    PauseOf(m_group, false);
    return *this;
}

AudioGroup& AudioGroup::TogglePause()
{
    // An empty wrapper counts as paused, so this asks for an unpause, which PauseOf ignores.
    PauseOf(m_group, !IsPaused());
    return *this;
}

AudioGroup& AudioGroup::Mute()
{
    MuteOf(m_group, true);
    return *this;
}

AudioGroup& AudioGroup::Unmute()
{
    MuteOf(m_group, false);
    return *this;
}

AudioGroup& AudioGroup::ToggleMute()
{
    MuteOf(m_group, !IsMute());
    return *this;
}

AudioGroup& AudioGroup::SetVolume(float volume)
{
    // Not clamped here, unlike AudioManager::SetGroupVolume.
    if (m_group)
        m_group->setVolume(volume);
    return *this;
}

AudioGroup& AudioGroup::SetPitch(float pitch)
{
    if (m_group)
        m_group->setPitch(pitch);
    return *this;
}

AudioGroup& AudioGroup::SetPan(float pan)
{
    if (m_group)
        m_group->setPan(pan);
    return *this;
}

AudioGroup& AudioGroup::SetPosition(const Vec3& position)
{
    if (m_group)
    {
        const FMOD_VECTOR at = ToFmodVector(position);
        // The null velocity leaves the group's velocity as it is.
        m_group->set3DAttributes(&at, nullptr);
    }
    return *this;
}
}
