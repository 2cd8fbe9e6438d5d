#include "System/General/AudioGroup.h"

#include "Platform/Audio/Fmod.h"
#include "System/General/AudioManager.h"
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

bool AudioGroup::IsMute() const
{
    bool mute = false;
    if (m_group)
        m_group->getMute(&mute);
    return mute;
}

bool AudioGroup::IsPlaying() const
{
    bool playing = false;
    if (m_group)
        m_group->isPlaying(&playing);
    return playing;
}

bool AudioGroup::IsPaused() const
{
    bool paused = true;
    if (m_group)
        m_group->getPaused(&paused);
    return paused;
}

AudioGroup& AudioGroup::Stop()
{
    if (m_group)
        m_group->stop();
    return *this;
}

AudioGroup& AudioGroup::Pause()
{
    if (m_group)
        m_group->setPaused(true);
    return *this;
}

AudioGroup& AudioGroup::Unpause()
{
    if (m_group)
        m_group->setPaused(false);
    return *this;
}

AudioGroup& AudioGroup::TogglePause()
{
    if (m_group)
        m_group->setPaused(!IsPaused());
    return *this;
}

AudioGroup& AudioGroup::Mute()
{
    if (m_group)
        m_group->setMute(true);
    return *this;
}

AudioGroup& AudioGroup::Unmute()
{
    if (m_group)
        m_group->setMute(false);
    return *this;
}

AudioGroup& AudioGroup::ToggleMute()
{
    if (m_group)
        m_group->setMute(!IsMute());
    return *this;
}

AudioGroup& AudioGroup::SetVolume(float volume)
{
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
        m_group->set3DAttributes(&at, nullptr);
    }
    return *this;
}
}
