/*
 * Starts and closes the FMOD systems, keeps their channel groups by name and drives them each
 * frame. InitializeSystem fills the table, the group calls look their target up in it, and
 * TerminateSystem empties it. Each entry is also noted in a set shared by all managers, through
 * which AudioGroup learns what it must not release. If start-up fails the system pointers stay
 * null, and the methods that use them check for that.
 */
#include "System/General/AudioManager.h"

#include "Components/AudioListener.h"
#include "Components/AudioSource.h"
#include "Components/Transform.h"
#include "Core/Assert.h"
#include "Core/BuildKind.h"
#include "Core/Orvane.h"
#include "Core/Profiler.h"
#include "Core/SettingsEntry.h"
#include "Core/Window.h"
#include "Platform/Audio/Fmod.h"
#include "System/Event/EventManager.h"
#include "System/Event/FrameEvents.h"
#include "System/Event/ResourceEvents.h"
#include "System/Event/WindowEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/General/ChannelControls.h"
#include "System/General/FmodVector.h"
#include "System/Graphics/Audio.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_set>

namespace OrvaneEngine
{
namespace
{
constexpr const char* kMaster = "master";
constexpr const char* kMadeGroups[] = {"bgm", "sfx", "dialogue"};

// The groups every manager's table holds, whichever manager: an AudioGroup that wraps
// one of them must leave it to its manager.
struct TableGroups
{
    // Held for every access to groups, which all managers and AudioGroup wrappers share.
    std::mutex mutex;
    std::unordered_set<const FMOD::ChannelGroup*> groups;
};

TableGroups& Tables()
{
    // Built on first use, so it is ready whichever manager or wrapper asks first.
    static TableGroups tables;
    return tables;
}
}

AudioManager::~AudioManager()
{
    // Does nothing after an explicit TerminateSystem, which leaves the table empty and both
    // pointers null.
    TerminateSystem();
}

void AudioManager::InitializeSystem()
{
    FMOD::Studio::System::create(&m_studio, FMOD_VERSION);
    if (m_studio == nullptr)
        return;
    m_studio->getLowLevelSystem(&m_lowLevel);
    // 512 is the channel limit given to FMOD.
    m_studio->initialize(512, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr);
    if (m_lowLevel == nullptr)
        return;
    // Doppler scale, distance factor and rolloff scale, in that order.
    m_lowLevel->set3DSettings(1.0f, 1.0f, 1.0f);

    // The window is reached through the root, which the factory knows. The source pool
    // is looked up where it is used: the editor host makes the pools after start-up.
    Orvane* root = m_factory ? dynamic_cast<Orvane*>(m_factory->GetEngine()) : nullptr;
    // Without a window only the pause on lost focus is missing; the groups below are still made.
    if (root && root->GetWindow())
    {
        EventManager* window = root->GetWindow()->GetEventManager();
        m_listener.Register(window, this, &AudioManager::GainFocus);
        m_listener.Register(window, this, &AudioManager::LoseFocus);
    }

    FMOD::ChannelGroup* master = nullptr;
    m_lowLevel->getMasterChannelGroup(&master);
    Enter(kMaster, master);
    for (const char* name : kMadeGroups)
        AddAudioGroup(name);
}

void AudioManager::TerminateSystem()
{
    // FMOD makes the master group itself, so it is not released here. The others go before the
    // studio system, which takes the low-level system with it.
    for (const auto& [name, group] : m_groups)
        if (name != kMaster)
            group->release();
    ClearTable();
    if (m_studio != nullptr)
        m_studio->release();
    m_studio = nullptr;
    m_lowLevel = nullptr;
}

void AudioManager::Update(float dt)
{
    // Decided once, so that BeginSection and EndSection are called as a pair.
    const bool timed = m_profiler && !IsGameBuild();
    if (timed)
        m_profiler->BeginSection<AudioManager>("");
    if (m_studio != nullptr)
        m_studio->update();
    Update3DSound(dt);
    if (timed)
        m_profiler->EndSection<AudioManager>("");
    // Atomic because Update runs as a frame task while the count can be read from the main thread.
    m_updates.fetch_add(1);
    OE_ASSERT(m_systemEventManager != NULL);
    m_systemEventManager->QueueEvent<GameSyncEvent>();
}

void AudioManager::Update3DSound(float /*dt*/)
{
    Factory<AudioListener>* listeners = m_factory ? m_factory->FindComponentPool<AudioListener>() : nullptr;
    if (!listeners || m_lowLevel == nullptr)
        return;
    for (AudioListener& listener : *listeners)
    {
        if (!listener.GetIfEnabled())
            continue;
        const Transform* transform = listener.GetOwner()->GetComponent<Transform>();
        if (!transform)
            continue;
        const Mat3x3 rotation = transform->GetRotationMatrix3();
        const FMOD_VECTOR position = ToFmodVector(transform->GetWorldPosition());
        // Columns 2 and 1 of the rotation are the object's own z and y axes in world space. FMOD
        // wants forward and up at unit length and at right angles, as the columns of a rotation
        // are.
        const FMOD_VECTOR forward = ToFmodVector(rotation.GetCol3(2));
        const FMOD_VECTOR up = ToFmodVector(rotation.GetCol3(1));
        m_lowLevel->set3DListenerAttributes(0, &position, nullptr, &forward, &up);
        return;
    }
}

void AudioManager::SerializeSystem(json& document) const
{
    document["MasterVolume"] = m_masterVolume;
}

void AudioManager::DeserializeSystem(json const& document)
{
    // Set first, so that a document with no usable entry gives full volume and not the value of an
    // earlier load.
    m_masterVolume = 1.0f;
    const auto found = document.find("MasterVolume");
    if (found == document.end())
        return;
    if (const auto volume = SettingsEntry::Float(*found))
        m_masterVolume = *volume;
    else
        SettingsEntry::Drop(SettingsEntry::Quoted("MasterVolume"), SettingsEntry::Shown(*found) + " is not a volume");
}

void AudioManager::Enter(const std::string& name, FMOD::ChannelGroup* group)
{
    // Keeps null out of the table, which lets TerminateSystem release its entries unchecked.
    if (group == nullptr)
        return;
    m_groups[name] = group;
    TableGroups& tables = Tables();
    std::lock_guard lock(tables.mutex);
    tables.groups.insert(group);
}

void AudioManager::ClearTable()
{
    {
        TableGroups& tables = Tables();
        std::lock_guard lock(tables.mutex);
        // Must run before m_groups is cleared, since the table tells which pointers to take out of
        // the shared set. Other managers' groups stay in it.
        for (const auto& [name, group] : m_groups)
            tables.groups.erase(group);
    }
    m_groups.clear();
}

bool AudioManager::HoldsGroup(const FMOD::ChannelGroup* group)
{
    TableGroups& tables = Tables();
    std::lock_guard lock(tables.mutex);
    return tables.groups.count(group) != 0;
}

FMOD::ChannelGroup* AudioManager::AddAudioGroup(const std::string& name)
{
    if (FMOD::ChannelGroup* group = GetAudioGroup(name))
        return group;
    // Stays null before start-up or when FMOD makes no group; Enter then adds nothing and the
    // caller gets null.
    FMOD::ChannelGroup* group = nullptr;
    if (m_lowLevel != nullptr)
        m_lowLevel->createChannelGroup(name.c_str(), &group);
    Enter(name, group);
    return group;
}

FMOD::ChannelGroup* AudioManager::GetAudioGroup(const std::string& name) const
{
    const auto found = m_groups.find(name);
    return found == m_groups.end() ? nullptr : found->second;
}

void AudioManager::RemoveAudioGroup(const std::string& name)
{
    const auto found = m_groups.find(name);
    if (found == m_groups.end())
        return;
    {
        TableGroups& tables = Tables();
        std::lock_guard lock(tables.mutex);
        // From here on HoldsGroup denies the group, so an AudioGroup wrapping it will release it,
        // while TerminateSystem no longer does.
        tables.groups.erase(found->second);
    }
    m_groups.erase(found);
}

void AudioManager::MuteGroup(const std::string& name)
{
    MuteOf(GetAudioGroup(name), true);
}

void AudioManager::UnmuteGroup(const std::string& name)
{
    MuteOf(GetAudioGroup(name), false);
}

bool AudioManager::CheckIfMute(const std::string& name) const
{
    return IsMuteOf(GetAudioGroup(name));
}

void AudioManager::SetGroupVolume(const std::string& name, float volume)
{
    // NaN would pass through the min and max below, as its comparisons are false. Infinities are
    // turned away too, not clamped; 1.4 becomes 1 and -0.2 becomes 0.
    if (!std::isfinite(volume))
        return;
    if (FMOD::ChannelGroup* group = GetAudioGroup(name))
        group->setVolume(std::max(std::min(volume, 1.0f), 0.0f));
}

float AudioManager::GetGroupVolume(const std::string& name) const
{
    float volume = 0.0f;
    if (FMOD::ChannelGroup* group = GetAudioGroup(name))
        group->getVolume(&volume);
    return volume;
}

void AudioManager::StopAll()
{
    ++m_stopAlls;
    // Groups made by createChannelGroup sit under master by default, so stopping it reaches their
    // channels as well.
    StopOf(GetAudioGroup(kMaster));
}

void AudioManager::PauseAll()
{
    PauseOf(GetAudioGroup(kMaster), true);
}

void AudioManager::UnpauseAll()
{
    PauseOf(GetAudioGroup(kMaster), false);
}

bool AudioManager::CheckResourceValid(const std::string& name) const
{
    return m_resourceManager && m_resourceManager->GetResource<Audio>(name) != nullptr;
}

void AudioManager::Play2D(FMOD::Channel** channel, FMOD::Sound* sound, const std::string& group)
{
    if (sound == nullptr || m_lowLevel == nullptr)
        return;
    // With a null target FMOD plays the sound on the master group.
    FMOD::ChannelGroup* target = group.empty() ? nullptr : GetAudioGroup(group);
    // A new channel takes its mode from the sound, and the same sound may have been started in 3D
    // before, so the mode is set ahead of playSound.
    sound->setMode(FMOD_2D);
    // Started paused, so the caller can set the channel up before it is heard and must then
    // unpause it.
    m_lowLevel->playSound(sound, target, true, channel);
    sound->setMode(FMOD_2D);
}

void AudioManager::Play3D(FMOD::Channel** channel, FMOD::Sound* sound, const std::string& group, bool paused)
{
    if (sound == nullptr || m_lowLevel == nullptr)
        return;
    FMOD::ChannelGroup* target = group.empty() ? nullptr : GetAudioGroup(group);
    sound->setMode(FMOD_3D);
    m_lowLevel->playSound(sound, target, paused, channel);
    sound->setMode(FMOD_3D);
}

void AudioManager::ForgetAudio(Audio& audio)
{
    Factory<AudioSource>* sources = m_factory ? m_factory->FindComponentPool<AudioSource>() : nullptr;
    if (!sources)
        return;
    // Handed to the sources directly and not queued: they have all been told by the time this
    // returns, and the event lives no longer than the call.
    ResourceUnloadEvent<Audio> unloaded(&audio);
    for (AudioSource& source : *sources)
        source.ResourceUnloaded(&unloaded);
}
}
