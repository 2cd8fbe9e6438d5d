#pragma once

#include "Components/Component.h"
#include "System/Event/EventListener.h"
#include "System/Math/Vec3.h"

#include <list>
#include <string>

namespace OrvaneEngine
{
class Audio;
class AudioManager;
class EventManager;
class ResourceManager;
class ResourceReadyEvent;
template <typename T>
class ResourceUnloadEvent;
namespace FMOD
{
class Channel;
}

// Plays one sound for its object: a sound resource by name, a channel group, volume,
// pitch, frequency, pan, loop and 3D settings, and the channel of the last start. A sound
// that is still loading is awaited and started on arrival. Main thread only, but for
// DeserializeAsync, which leaves its registrations to the main thread.
class AudioSource : public Component
{
public:
    // Every mode but 0 plays in 3D.
    enum AudioMode : unsigned
    {
        MODE_2D = 0,
        MODE_3D = 1,
    };

    // The frequency every sound plays at its own pitch with.
    static constexpr float kNormalFrequency = 44100.0f;

    AudioSource() = default;
    explicit AudioSource(FMOD::Channel* channel) : m_channel(channel) {}
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // Subscribes to sound arrival and unloading and takes the default settings; the
    // slot forgets its previous owner's sound and requests.
    void Initialize() override;
    // Stops the channel, forgets the sound and every subscription.
    void Destroy() override;
    json Serialize() const override;
    // Reads every key in order, each kept once read: a missing or mistyped key ends the
    // read with the document's error. A record of only the pool's own keys gives the
    // default settings. The sound named is bound, or awaited when not loaded yet.
    void Deserialize(const json& record) override;
    // As Deserialize for the loader thread: the owner is taken from objects, and every
    // subscription and the sound's look-up wait for the main thread.
    void DeserializeAsync(const json& record, GFactory* objects) override;

    // Starts the sound with every setting; without one, starts it when it arrives.
    void PlayAudio();
    // As PlayAudio, in 3D at position with linear roll-off; the stored position stays.
    void PlayAudioAtPosition(const Vec3& position);

    AudioSource& Stop();
    AudioSource& Pause();
    AudioSource& Unpause();
    AudioSource& TogglePause();
    AudioSource& Mute();
    AudioSource& Unmute();
    AudioSource& ToggleMute();
    // A none, stopped or finished channel is not muted, not playing, and paused.
    bool IsMute() const;
    bool IsPlaying() const;
    bool IsPaused() const;

    // The setters store the value and pass it to the channel; a value that is not
    // finite changes nothing. Volume, pitch and pan are capped at 1.
    void SetVolume(float volume);
    float GetVolume() const { return m_volume; }
    AudioSource& SetPitch(float pitch);
    float GetPitch() const { return m_pitch; }
    // kNormalFrequency plays the sound at its own rate.
    AudioSource& SetFrequency(float frequency);
    float GetFrequency() const { return m_frequency; }
    AudioSource& SetPan(float pan);
    float GetPan() const { return m_pan; }
    // Taken at the next start.
    AudioSource& SetLoopCount(int count);
    int GetLoopCount() const { return m_loopCount; }
    AudioSource& SetPosition(const Vec3& position);
    const Vec3& GetPosition() const { return m_position; }
    void SetMinArea(float distance);
    void SetMaxArea(float distance);
    AudioSource& Set3DArea(float minDistance, float maxDistance);
    float GetMinArea() const { return m_minArea; }
    float GetMaxArea() const { return m_maxArea; }
    // The source's channel only; the sound every source shares keeps its mode.
    void SetMode(AudioMode mode);
    void SetAudioMode(unsigned mode) { SetMode(AudioMode(mode)); }
    AudioMode GetMode() const { return m_mode; }
    // Once set, every later start of this source loops so (or not); the channel too.
    void SetLoop(bool loop);
    bool GetLoop() const { return m_loop; }
    void SetGroupTag(const std::string& tag) { m_groupTag = tag; }
    const std::string& GetGroupTag() const { return m_groupTag; }
    // Binds the loaded sound of that name, or none; awaits nothing.
    void SetSound(const std::string& name);
    void SetSoundPointer(const Audio* audio);
    const Audio* GetAudio() const { return m_sound; }
    const std::string& GetAudioName() const { return m_audioName; }
    FMOD::Channel* GetChannel() const { return m_channel; }

    void InitializeAudioSource(AudioManager& manager) { m_audioManager = &manager; }
    AudioManager* GetAudioManager() const { return m_audioManager; }

    // A sound arrived: the first request waiting for its name is served.
    void ResourceReady(ResourceReadyEvent* event);
    // The sound is being freed: forgotten, its name kept for later requests.
    void ResourceUnloaded(ResourceUnloadEvent<Audio>* event);

    // Requests waiting for a sound, in order.
    std::size_t GetPendingCount() const { return m_pending.size(); }

private:
    enum class Request
    {
        Load, // the read of the settings: 3D plays on arrival, 2D waits paused
        Play,
        PlayAtPosition,
    };
    struct Pending
    {
        std::string name;
        Request request;
        Vec3 position;
    };

    // Stops the channel and starts the bound sound with every setting; position is that of
    // a PlayAtPosition request, the others play at the source's.
    void Start(Request request, const Vec3& position = Vec3());
    // Awaits the name for the request; an empty name waits for nothing.
    void Await(GameObject* owner, Request request, const Vec3& position = Vec3());
    // Binds the named sound, or awaits it.
    void Resolve(GameObject* owner);
    // Registers with the owner's and the system's managers, each once.
    void Subscribe(GameObject* owner);
    void Unsubscribe();
    // The settings of a freshly added source.
    void ResetSettings();
    void ReadSettings(const json& record);
    ResourceManager* Resources() const;
    // The channel frequency of Frequency for a sound of the given rate.
    float ChannelFrequency() const;

    FMOD::Channel* m_channel = nullptr;
    float m_volume = 1.0f;
    float m_pitch = 1.0f;
    float m_frequency = kNormalFrequency;
    float m_pan = 0.0f;
    int m_loopCount = -1;
    float m_minArea = 1.0f;
    float m_maxArea = 100.0f;
    bool m_loop = true;
    // Whether SetLoop (or a read with a sound bound) chose the loop of later starts;
    // otherwise channels start with the sound's own mode.
    bool m_loopChosen = false;
    Vec3 m_position;
    AudioMode m_mode = MODE_2D;
    std::string m_groupTag = "sfx";
    std::string m_audioName;
    const Audio* m_sound = nullptr;
    float m_channelRate = kNormalFrequency; // native rate of the channel's sound
    AudioManager* m_audioManager = nullptr;
    EventListener m_listener;
    EventManager* m_ownerEvents = nullptr;
    EventManager* m_systemEvents = nullptr;
    std::list<Pending> m_pending;
};
}
