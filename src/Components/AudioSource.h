#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
class AudioManager;

// Its fields come with the audio system.
class AudioSource : public RecordComponent
{
public:
    // Stores the manager the source plays through, nothing else.
    void InitializeAudioSource(AudioManager& manager) { m_audioManager = &manager; }
    AudioManager* GetAudioManager() const { return m_audioManager; }

private:
    AudioManager* m_audioManager = nullptr;
};
}
