#include "System/Graphics/Audio.h"

#include "Platform/Audio/Fmod.h"
#include "System/General/AudioManager.h"

namespace OrvaneEngine
{
Audio::Audio(const char* path, AudioManager* manager) : Audio(std::string(path), manager)
{
}

Audio::Audio(const std::string& path, AudioManager* manager) : Resource(FileName(path)), m_manager(manager)
{
    FMOD::System* system = manager ? manager->GetSystem() : nullptr;
    // A file that does not decode is reported by the sound system and leaves no sound.
    if (system != nullptr && system->createSound(path.c_str(), FMOD_DEFAULT, nullptr, &m_sound) != FMOD_OK)
        m_sound = nullptr;
}

void Audio::Unload()
{
    if (m_manager != nullptr)
        m_manager->ForgetAudio(*this);
    if (m_sound != nullptr)
        m_sound->release();
    m_sound = nullptr;
}
}
