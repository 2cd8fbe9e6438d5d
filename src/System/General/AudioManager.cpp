#include "System/General/AudioManager.h"

#include "Core/Assert.h"
#include "Core/Orvane.h"
#include "Core/SettingsEntry.h"
#include "Core/Window.h"
#include "Platform/Audio/Fmod.h"
#include "System/Event/EventManager.h"
#include "System/Event/FrameEvents.h"
#include "System/Event/WindowEvents.h"
#include "System/GameObjects/GameObjectFactory.h"

#include <nlohmann/json.hpp>

namespace OrvaneEngine
{
void AudioManager::InitializeSystem()
{
    FMOD::Studio::System::create(&m_studio, FMOD_VERSION);
    if (m_studio != nullptr)
    {
        m_studio->getLowLevelSystem(&m_lowLevel);
        m_studio->initialize(512, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr);
        if (m_lowLevel != nullptr)
            m_lowLevel->set3DSettings(1.0f, 1.0f, 1.0f);
    }

    // The window is reached through the root, which the factory knows.
    Orvane* root = m_factory ? dynamic_cast<Orvane*>(m_factory->GetEngine()) : nullptr;
    if (!root || !root->GetWindow())
        return;
    EventManager* window = root->GetWindow()->GetEventManager();
    m_listener.Register(window, this, &AudioManager::GainFocus);
    m_listener.Register(window, this, &AudioManager::LoseFocus);
}

void AudioManager::TerminateSystem()
{
    if (m_studio != nullptr)
        m_studio->release();
    if (m_lowLevel != nullptr)
        m_lowLevel->release();
    m_studio = nullptr;
    m_lowLevel = nullptr;
}

void AudioManager::Update(float /*dt*/)
{
    m_updates.fetch_add(1);
    OE_ASSERT(m_systemEventManager != NULL);
    m_systemEventManager->QueueEvent<GameSyncEvent>();
}

void AudioManager::StopAll()
{
    ++m_stopAlls;
}

void AudioManager::SerializeSystem(json& document) const
{
    document["MasterVolume"] = m_masterVolume;
}

void AudioManager::DeserializeSystem(json const& document)
{
    m_masterVolume = 1.0f;
    const auto found = document.find("MasterVolume");
    if (found == document.end())
        return;
    if (const auto volume = SettingsEntry::Float(*found))
        m_masterVolume = *volume;
    else
        SettingsEntry::Drop(SettingsEntry::Quoted("MasterVolume"), SettingsEntry::Shown(*found) + " is not a volume");
}
}
