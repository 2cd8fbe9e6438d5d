/*
 * Plays one sound through one FMOD channel, keeping the settings here so that they outlive any
 * channel. Setters store a value and usually pass it to a running channel as well, while Start
 * applies the stored settings to a new one. A sound reaches Start either already bound or by way
 * of Await, which queues a request that ResourceReady serves when the load event comes. The sound
 * is a borrowed pointer, so the unload event has to clear it. Both events need the subscriptions
 * made by Subscribe, which is why the reading methods arrange those before they look up the sound.
 */
#include "Components/AudioSource.h"

#include "Components/PlaceholderEntry.h"
#include "Core/JsonRead.h"
#include "Platform/Audio/Fmod.h"
#include "System/Event/EventManager.h"
#include "System/Event/ResourceEvents.h"
#include "System/GameObjects/GameObjectFactory.h"
#include "System/General/AudioManager.h"
#include "System/General/ChannelControls.h"
#include "System/General/FmodVector.h"
#include "System/Graphics/Audio.h"
#include "System/Graphics/ResourceManager.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace OrvaneEngine
{
namespace
{
// World-relative, so the position given is absolute and does not move with the listener.
constexpr FMOD_MODE kAtPositionMode = FMOD_3D | FMOD_3D_WORLDRELATIVE | FMOD_3D_LINEARROLLOFF;

bool IsFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

FMOD_MODE LoopMode(bool loop)
{
    return loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF;
}

// Tests against 2D, not for 3D, so a mode read from a record as 7 still counts as 3D.
FMOD_MODE SpaceMode(AudioSource::AudioMode mode)
{
    return mode != AudioSource::MODE_2D ? FMOD_3D : FMOD_2D;
}
}

void AudioSource::Initialize()
{
    // The old registrations go while the manager pointers are still known; clearing the listener
    // first would leave nothing for Subscribe to build on cleanly.
    Unsubscribe();
    m_listener.Clear();
    Subscribe(GetOwner());
    ResetSettings();
    m_sound = nullptr;
    m_pending.clear();
}

void AudioSource::ResetSettings()
{
    m_volume = 1.0f;
    m_pitch = 1.0f;
    m_frequency = kNormalFrequency;
    m_pan = 0.0f;
    // FMOD takes -1 as looping without end; 0 would play once.
    m_loopCount = -1;
    m_minArea = 1.0f;
    m_maxArea = 100.0f;
    m_loop = true;
    // Until a loop is chosen, Start leaves the loop mode of the sound itself in force.
    m_loopChosen = false;
    m_mode = MODE_2D;
    m_groupTag = "sfx";
    m_audioName.clear();
}

void AudioSource::Destroy()
{
    StopOf(m_channel);
    m_sound = nullptr;
    Unsubscribe();
    m_listener.Clear();
}

// Can be called repeatedly: a manager already registered with is skipped, so no event is delivered
// twice. When the manager has changed, the listener leaves the old one before it joins the new
// one.
void AudioSource::Subscribe(GameObject* owner)
{
    if (!owner)
        return;
    EventManager* own = owner->GetEventManager();
    if (own != m_ownerEvents)
    {
        if (m_ownerEvents)
            m_ownerEvents->DeregisterListener(&m_listener);
        m_listener.Register(own, this, &AudioSource::ResourceReady);
        m_ownerEvents = own;
    }
    EventManager* system = SystemEventManagerOf(owner->GetGameObjectFactory());
    if (system && system != m_systemEvents)
    {
        if (m_systemEvents)
            m_systemEvents->DeregisterListener(&m_listener);
        m_listener.Register(system, this, &AudioSource::ResourceUnloaded);
        m_systemEvents = system;
    }
}

void AudioSource::Unsubscribe()
{
    if (m_ownerEvents)
        m_ownerEvents->DeregisterListener(&m_listener);
    if (m_systemEvents)
        m_systemEvents->DeregisterListener(&m_listener);
    m_ownerEvents = nullptr;
    m_systemEvents = nullptr;
}

// The position, the channel and m_loopChosen are not saved. The keys must match those in
// ReadSettings, which requires each of them.
json AudioSource::Serialize() const
{
    json record = json::object();
    record["Volume"] = m_volume;
    record["Pitch"] = m_pitch;
    record["Frequency"] = m_frequency;
    record["Pan"] = m_pan;
    record["LoopCount"] = m_loopCount;
    record["MinArea"] = m_minArea;
    record["MaxArea"] = m_maxArea;
    record["GroupTag"] = m_groupTag;
    record["AudioName"] = m_audioName;
    record["Loop"] = m_loop;
    record["Mode"] = static_cast<unsigned>(m_mode);
    return record;
}

void AudioSource::ReadSettings(const json& record)
{
    if (IsPlaceholderEntry(record))
    {
        // What the placeholder component saved: a freshly added source.
        ResetSettings();
        return;
    }
    m_volume = ReadFloat(record, "Volume");
    m_pitch = ReadFloat(record, "Pitch");
    m_frequency = ReadFloat(record, "Frequency");
    m_pan = ReadFloat(record, "Pan");
    m_loopCount = ReadValue<int>(record, "LoopCount");
    m_minArea = ReadFloat(record, "MinArea");
    m_maxArea = ReadFloat(record, "MaxArea");
    m_groupTag = ReadValue<std::string>(record, "GroupTag");
    m_audioName = ReadValue<std::string>(record, "AudioName");
    m_loop = ReadValue<bool>(record, "Loop");
    // With a sound bound, the loop read counts as a choice and reaches the running channel. On a
    // first read no sound is bound yet, so the flag keeps its value and the sound's own loop mode
    // can still apply.
    if (m_sound)
    {
        m_loopChosen = true;
        if (m_channel)
            m_channel->setMode(LoopMode(m_loop));
    }
    m_mode = AudioMode(ReadValue<unsigned>(record, "Mode"));
}

void AudioSource::Deserialize(const json& record)
{
    // Subscribed first: a read that fails still leaves a working source.
    Subscribe(GetOwner());
    ReadSettings(record);
    Resolve(GetOwner());
}

// Only the settings are read on the calling thread. The first task is posted before the read, so a
// read that fails still leaves the source subscribed; the second is posted after it, because
// Resolve needs the name just read. Both tasks hold plain pointers, so the component and its owner
// must still exist when they run.
void AudioSource::DeserializeAsync(const json& record, GFactory* objects)
{
    if (!objects)
        return Deserialize(record);
    GameObject* owner = &objects->at(GetAttachedGOID());
    // The managers and the resource manager's waiting lists belong to the main thread:
    // the subscriptions and the look-up run there, once the level is swapped in.
    GameObjectFactory* factory = owner->GetGameObjectFactory();
    if (factory)
        factory->PostToMainThread([this, owner] { Subscribe(owner); });
    ReadSettings(record);
    if (factory)
        factory->PostToMainThread([this, owner] { Resolve(owner); });
}

// Null until InitializeAudioSource has supplied a manager; the callers here check for that.
ResourceManager* AudioSource::Resources() const
{
    return m_audioManager ? m_audioManager->GetResourceManager() : nullptr;
}

void AudioSource::Resolve(GameObject* owner)
{
    // Cleared first, so that a name not loaded yet cannot leave the previous sound bound.
    m_sound = nullptr;
    ResourceManager* resources = Resources();
    if (!resources || m_audioName.empty())
        return;
    if (const Audio* found = resources->GetResource<Audio>(m_audioName))
        SetSoundPointer(found);
    else
        Await(owner, Request::Load);
}

// Pairs one notification request with one queue entry. The name is copied into the entry, so a
// later change of m_audioName does not alter what this request waits for.
void AudioSource::Await(GameObject* owner, Request request, const Vec3& position)
{
    ResourceManager* resources = Resources();
    if (!resources || !owner || m_audioName.empty())
        return;
    resources->WaitForLoadNotification(owner, m_audioName);
    m_pending.push_back({m_audioName, request, position});
}

void AudioSource::PlayAudio()
{
    // Stopped even when there is no sound to start, so the old one does not play on during the
    // wait.
    StopOf(m_channel);
    if (!m_sound)
        return Await(GetOwner(), Request::Play);
    Start(Request::Play);
}

void AudioSource::PlayAudioAtPosition(const Vec3& position)
{
    StopOf(m_channel);
    if (!m_sound)
        return Await(GetOwner(), Request::PlayAtPosition, position);
    Start(Request::PlayAtPosition, position);
}

// Scales the sound's native rate by the setting's ratio to 44100. For a sound of 48000 Hz, a
// setting of 44100 gives 48000, and 22050 gives 24000, half speed.
float AudioSource::ChannelFrequency() const
{
    return m_frequency * m_channelRate / kNormalFrequency;
}

void AudioSource::Start(Request request, const Vec3& position)
{
    // One channel per source: a start never leaves one behind that the source cannot stop.
    StopOf(m_channel);
    FMOD::Sound* sound = m_sound ? m_sound->GetSound() : nullptr;
    if (!sound || !m_audioManager)
        return;
    // Stays null when no channel could be had, which ends the start before any setting is applied.
    FMOD::Channel* channel = nullptr;
    if (m_mode != MODE_2D)
    {
        m_audioManager->Play3D(&channel, sound, m_groupTag, true);
        if (!channel)
            return;
        channel->setMode(request == Request::PlayAtPosition ? kAtPositionMode : FMOD_3D);
        channel->set3DMinMaxDistance(m_minArea, m_maxArea);
        // Only a PlayAtPosition request uses its own position; m_position is left unchanged for
        // the next ordinary start.
        const FMOD_VECTOR at = ToFmodVector(request == Request::PlayAtPosition ? position : m_position);
        channel->set3DAttributes(&at, nullptr);
    }
    else
    {
        m_audioManager->Play2D(&channel, sound, m_groupTag);
        if (!channel)
            return;
        // Set on the channel, since other sources may be playing the same sound in 3D.
        channel->setMode(FMOD_2D);
    }
    m_channel = channel;
    if (m_loopChosen)
        channel->setMode(LoopMode(m_loop));
    // The normal frequency stands in if getDefaults supplies no rate. This must come before
    // ChannelFrequency, which reads the field.
    m_channelRate = kNormalFrequency;
    sound->getDefaults(&m_channelRate);
    channel->setVolume(m_volume);
    channel->setLoopCount(m_loopCount);
    channel->setPitch(m_pitch);
    channel->setFrequency(ChannelFrequency());
    channel->setPan(m_pan);
    // A 2D sound the settings were waiting for stays paused until it is asked to play.
    channel->setPaused(request == Request::Load && m_mode == MODE_2D);
}

void AudioSource::ResourceReady(ResourceReadyEvent* event)
{
    Resource* resource = event ? event->GetResource() : nullptr;
    // An exact type match, so the static_cast below holds; a class derived from Audio would be
    // ignored.
    if (!resource || typeid(*resource) != typeid(Audio))
        return;
    const std::string name = resource->GetName();
    const auto found =
        std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending& p) { return p.name == name; });
    if (found == m_pending.end())
        return;
    // Copied because erase destroys the list entry. One event serves one request: two waiting for
    // the same name need two events.
    const Pending request = *found;
    m_pending.erase(found);
    m_sound = static_cast<const Audio*>(resource);
    Start(request.request, request.position);
}

// Compares addresses, so the unloading of another sound changes nothing. Without this, the next
// start would follow a pointer to a freed sound.
void AudioSource::ResourceUnloaded(ResourceUnloadEvent<Audio>* event)
{
    if (event && m_sound && event->m_resource == m_sound)
        m_sound = nullptr;
}

AudioSource& AudioSource::Stop()
{
    StopOf(m_channel);
    return *this;
}

AudioSource& AudioSource::Pause()
{
    PauseOf(m_channel, true);
    return *this;
}

AudioSource& AudioSource::Unpause()
{
    PauseOf(m_channel, false);
    return *this;
}

// With no channel IsPaused is true, so the toggle then asks for an unpause.
AudioSource& AudioSource::TogglePause()
{
    PauseOf(m_channel, !IsPaused());
    return *this;
}

AudioSource& AudioSource::Mute()
{
    MuteOf(m_channel, true);
    return *this;
}

AudioSource& AudioSource::Unmute()
{
    MuteOf(m_channel, false);
    return *this;
}

AudioSource& AudioSource::ToggleMute()
{
    MuteOf(m_channel, !IsMute());
    return *this;
}

bool AudioSource::IsMute() const { return IsMuteOf(m_channel); }
bool AudioSource::IsPlaying() const { return IsPlayingOf(m_channel); }
bool AudioSource::IsPaused() const { return IsPausedOf(m_channel); }

// Only the upper end is limited: 1.5 is stored as 1, while 0.3 stays as it is.
void AudioSource::SetVolume(float volume)
{
    if (!std::isfinite(volume))
        return;
    m_volume = std::min(volume, 1.0f);
    if (m_channel)
        m_channel->setVolume(m_volume);
}

AudioSource& AudioSource::SetPitch(float pitch)
{
    if (!std::isfinite(pitch))
        return *this;
    // A pitch of 2 becomes 1, so this setting can slow a sound but not speed it up; SetFrequency
    // has no such cap.
    m_pitch = std::min(pitch, 1.0f);
    if (m_channel)
        m_channel->setPitch(m_pitch);
    return *this;
}

AudioSource& AudioSource::SetFrequency(float frequency)
{
    if (!std::isfinite(frequency))
        return *this;
    m_frequency = frequency;
    // Converted with the rate Start recorded for this channel's sound; without a channel the value
    // waits for the next start.
    if (m_channel)
        m_channel->setFrequency(ChannelFrequency());
    return *this;
}

AudioSource& AudioSource::SetPan(float pan)
{
    if (!std::isfinite(pan))
        return *this;
    m_pan = std::min(pan, 1.0f);
    if (m_channel)
        m_channel->setPan(m_pan);
    return *this;
}

AudioSource& AudioSource::SetLoopCount(int count)
{
    m_loopCount = count;
    return *this;
}

// Also moves a channel that was started by PlayAudioAtPosition.
AudioSource& AudioSource::SetPosition(const Vec3& position)
{
    if (!IsFinite(position))
        return *this;
    m_position = position;
    if (m_channel)
    {
        const FMOD_VECTOR at = ToFmodVector(position);
        m_channel->set3DAttributes(&at, nullptr);
    }
    return *this;
}

void AudioSource::SetMinArea(float distance)
{
    Set3DArea(distance, m_maxArea);
}

void AudioSource::SetMaxArea(float distance)
{
    Set3DArea(m_minArea, distance);
}

// Both distances are checked before either is stored, so a bad one cannot leave half a pair.
// SetMinArea and SetMaxArea come through here with the other distance unchanged.
AudioSource& AudioSource::Set3DArea(float minDistance, float maxDistance)
{
    if (!std::isfinite(minDistance) || !std::isfinite(maxDistance))
        return *this;
    m_minArea = minDistance;
    m_maxArea = maxDistance;
    if (m_channel)
        m_channel->set3DMinMaxDistance(minDistance, maxDistance);
    return *this;
}

void AudioSource::SetMode(AudioMode mode)
{
    m_mode = mode;
    if (m_sound && m_channel)
        m_channel->setMode(SpaceMode(mode));
}

void AudioSource::SetLoop(bool loop)
{
    m_loop = loop;
    m_loopChosen = true;
    if (m_sound && m_channel)
        m_channel->setMode(LoopMode(loop));
}

// The name is kept even when nothing is loaded under it, so a later PlayAudio can wait for it.
void AudioSource::SetSound(const std::string& name)
{
    m_audioName = name;
    ResourceManager* resources = Resources();
    m_sound = resources ? resources->GetResource<Audio>(name) : nullptr;
}

// Null also empties the name, after which a play request finds nothing to wait for and is dropped.
void AudioSource::SetSoundPointer(const Audio* audio)
{
    m_sound = audio;
    m_audioName = audio ? audio->GetName() : std::string();
}
}
