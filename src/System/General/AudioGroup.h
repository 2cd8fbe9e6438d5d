#pragma once

namespace OrvaneEngine
{
struct Vec3;
namespace FMOD
{
class ChannelGroup;
}

// A channel group with chainable controls, for code that links the engine. It owns the
// group it wraps unless an AudioManager's table holds it (master among them): only an
// owned group is released with the wrapper. Move-only, so a group is released once.
class AudioGroup
{
public:
    AudioGroup() = default;
    explicit AudioGroup(FMOD::ChannelGroup* group) : m_group(group) {}
    ~AudioGroup();
    AudioGroup(const AudioGroup&) = delete;
    AudioGroup& operator=(const AudioGroup&) = delete;
    AudioGroup(AudioGroup&& other) noexcept;
    AudioGroup& operator=(AudioGroup&& other) noexcept;

    FMOD::ChannelGroup* GetAudioGroup() const { return m_group; }

    // Without a live group: not muted, not playing, and paused.
    bool IsMute() const;
    bool IsPlaying() const;
    bool IsPaused() const;

    AudioGroup& Stop();
    AudioGroup& Pause();
    AudioGroup& Unpause();
    AudioGroup& TogglePause();
    AudioGroup& Mute();
    AudioGroup& Unmute();
    AudioGroup& ToggleMute();
    // Passed on as given.
    AudioGroup& SetVolume(float volume);
    AudioGroup& SetPitch(float pitch);
    AudioGroup& SetPan(float pan);
    AudioGroup& SetPosition(const Vec3& position);

private:
    void Release();

    FMOD::ChannelGroup* m_group = nullptr;
};
}
