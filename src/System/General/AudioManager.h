#pragma once

#include "Core/System.h"

#include <atomic>
#include <map>
#include <string>

namespace OrvaneEngine
{
class Audio;
struct WindowGainFocusEvent;
struct WindowLoseFocusEvent;
namespace FMOD
{
class Channel;
class ChannelGroup;
class Sound;
class System;
namespace Studio
{
class System;
}
}

// The sound system's engine side: the studio system and its low-level system, the table
// of named channel groups ("master", "bgm", "sfx", "dialogue" and any added), the 3D
// listener that follows the first active AudioListener, and the pause while the window
// is out of focus. Everything but Update runs on the main thread.
class AudioManager : public System
{
public:
    AudioManager() = default;
    // A manager dropped without TerminateSystem still closes its sound system.
    ~AudioManager() override;

    void InitializeSystem() override;
    // The frame task: the sound system's update, the listener, then GameSyncEvent.
    void Update(float dt) override;
    // The first alive and enabled listener on an enabled object becomes listener 0;
    // without one nothing is called.
    void Update3DSound(float dt);
    // The groups it made, then the studio system, which owns the low-level one.
    void TerminateSystem() override;
    void SerializeSystem(json& document) const override;
    void DeserializeSystem(json const& document) override;

    // Null before InitializeSystem and after TerminateSystem.
    FMOD::System* GetSystem() const { return m_lowLevel; }

    // The named group, made first when the table has none of that name.
    FMOD::ChannelGroup* AddAudioGroup(const std::string& name);
    // Null for a name the table does not hold.
    FMOD::ChannelGroup* GetAudioGroup(const std::string& name) const;
    // Forgets the entry; the group itself stays.
    void RemoveAudioGroup(const std::string& name);

    // By name; a name the table does not hold changes nothing and answers false or 0.
    void MuteGroup(const std::string& name);
    void UnmuteGroup(const std::string& name);
    bool CheckIfMute(const std::string& name) const;
    // Clamped to [0, 1]; a value that is not finite changes nothing.
    void SetGroupVolume(const std::string& name, float volume);
    float GetGroupVolume(const std::string& name) const;

    // On "master": before every level load and swap, and at the editor's stop.
    void StopAll();
    void PauseAll();
    void UnpauseAll();
    void GainFocus(WindowGainFocusEvent*) { UnpauseAll(); }
    void LoseFocus(WindowLoseFocusEvent*) { PauseAll(); }

    // Whether the resource manager holds a sound of that name; counts a reference on it.
    bool CheckResourceValid(const std::string& name) const;

    // Start a sound on the named group (none when the table lacks it), writing the new
    // channel through channel; a 2D start is always paused. Nothing is called, and the
    // channel stays, when the sound is none.
    void Play2D(FMOD::Channel** channel, FMOD::Sound* sound, const std::string& group);
    void Play3D(FMOD::Channel** channel, FMOD::Sound* sound, const std::string& group, bool paused);

    // Every source holding audio forgets it: called before the resource frees its sound.
    void ForgetAudio(Audio& audio);
    // Whether some manager's table holds the group: an AudioGroup never releases those.
    static bool HoldsGroup(const FMOD::ChannelGroup* group);

    float GetMasterVolume() const { return m_masterVolume; }
    void SetMasterVolume(float volume) { m_masterVolume = volume; }
    unsigned GetUpdateCount() const { return m_updates.load(); }
    unsigned GetStopAllCount() const { return m_stopAlls; }

private:
    void Enter(const std::string& name, FMOD::ChannelGroup* group);
    void ClearTable();

    FMOD::Studio::System* m_studio = nullptr;
    FMOD::System* m_lowLevel = nullptr;
    std::map<std::string, FMOD::ChannelGroup*> m_groups;
    float m_masterVolume = 1.0f;
    unsigned m_stopAlls = 0;
    std::atomic<unsigned> m_updates{0};
};
}
