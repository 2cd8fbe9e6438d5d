#pragma once

#include "Core/System.h"

#include <atomic>

namespace OrvaneEngine
{
struct WindowGainFocusEvent;
struct WindowLoseFocusEvent;
namespace FMOD
{
class System;
namespace Studio
{
class System;
}
}

// The sound system's engine side: the studio system and its low-level system, which sound
// resources are made on. Channel groups, sources and the listener come with the audio
// work; the update already ends the way the frame chain counts it.
class AudioManager : public System
{
public:
    void InitializeSystem() override;
    void Update(float dt) override;
    // Releases the studio system, then the low-level one.
    void TerminateSystem() override;
    void SerializeSystem(json& document) const override;
    void DeserializeSystem(json const& document) override;

    // Stops every sound of the "master" group: before every level load and swap.
    void StopAll();
    void GainFocus(WindowGainFocusEvent*) { m_focusPaused = false; }
    void LoseFocus(WindowLoseFocusEvent*) { m_focusPaused = true; }
    bool IfFocusPaused() const { return m_focusPaused; }

    // Null before InitializeSystem and after TerminateSystem.
    FMOD::System* GetSystem() const { return m_lowLevel; }

    float GetMasterVolume() const { return m_masterVolume; }
    void SetMasterVolume(float volume) { m_masterVolume = volume; }
    unsigned GetUpdateCount() const { return m_updates.load(); }
    unsigned GetStopAllCount() const { return m_stopAlls; }

private:
    FMOD::Studio::System* m_studio = nullptr;
    FMOD::System* m_lowLevel = nullptr;
    float m_masterVolume = 1.0f;
    bool m_focusPaused = false;
    unsigned m_stopAlls = 0;
    std::atomic<unsigned> m_updates{0};
};
}
