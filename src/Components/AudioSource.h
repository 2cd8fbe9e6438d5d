#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
class AudioManager;

// Its fields come with the audio system; the volume is stored already, for the action
// setters.
class AudioSource : public RecordComponent
{
public:
    void Initialize() override
    {
        RecordComponent::Initialize();
        m_volume = 1.0f;
    }
    // Stores the manager the source plays through, nothing else.
    void InitializeAudioSource(AudioManager& manager) { m_audioManager = &manager; }
    AudioManager* GetAudioManager() const { return m_audioManager; }

    void SetVolume(float volume) { m_volume = volume; }
    float GetVolume() const { return m_volume; }

private:
    AudioManager* m_audioManager = nullptr;
    float m_volume = 1.0f;
};
}
