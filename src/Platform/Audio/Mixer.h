#pragma once

#include "Platform/Audio/FmodCommon.h"
#include "Platform/Audio/Handle.h"
#include "Platform/Audio/SampleBuffer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace OrvaneEngine::SoundLayer
{
inline constexpr int kOutputRate = 48000; // frames per second of every output
inline constexpr int kOutputChannels = 2; // interleaved left, right
inline constexpr int kMaxVoices = 512;
inline constexpr int kRampFrames = 64; // gain changes glide over this many frames
inline constexpr int kMasterGroup = 0;

struct SoundSlot
{
    std::unique_ptr<const SampleBuffer> buffer; // null: free slot
    FMOD_MODE mode = 0;
    std::uint32_t generation = 1;
};

struct GroupState
{
    bool used = false;
    std::uint32_t generation = 1;
    int parent = -1;
    std::string name;
    float volume = 1.0f;
    float pitch = 1.0f;
    float pan = 0.0f;
    bool mute = false;
    bool paused = false;
    FMOD_VECTOR position{0.0f, 0.0f, 0.0f};
    FMOD_VECTOR velocity{0.0f, 0.0f, 0.0f};
};

// One playing sound. A voice is live from playSound until it is stopped or
// runs out; the mixer then only marks it finished, and update() (or a
// playSound needing the slot) reaps it.
struct Voice
{
    const SampleBuffer* buffer = nullptr; // null: free slot
    std::uint32_t generation = 1;
    std::uint32_t sound = 0; // sound slot the buffer belongs to
    int group = kMasterGroup;
    bool finished = false;
    bool paused = false;
    bool mute = false;
    std::uint64_t cursor = 0; // frame position, 32.32 fixed point
    float volume = 1.0f;
    float pitch = 1.0f;
    float frequency = 0.0f;
    float pan = 0.0f;
    int loopCount = -1; // loops left; -1 for ever
    FMOD_MODE mode = 0;
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    FMOD_VECTOR position{0.0f, 0.0f, 0.0f};
    FMOD_VECTOR velocity{0.0f, 0.0f, 0.0f};
    FMOD_VECTOR heardPosition{0.0f, 0.0f, 0.0f}; // the position as of the last update()
    bool heard = false;                          // false until the first update() after the start
    float gainLeft = 0.0f;                       // gains reached at the end of the last block
    float gainRight = 0.0f;
    bool gainsSet = false;

    bool Live() const { return buffer != nullptr && !finished; }
};

struct Listener
{
    FMOD_VECTOR position{0.0f, 0.0f, 0.0f};
    FMOD_VECTOR velocity{0.0f, 0.0f, 0.0f};
    FMOD_VECTOR forward{0.0f, 0.0f, 1.0f};
    FMOD_VECTOR up{0.0f, 1.0f, 0.0f};
};

struct Settings3D
{
    float dopplerScale = 1.0f;
    float distanceFactor = 1.0f;
    float rolloffScale = 1.0f;
};

// The sound tables and the mix. One mutex guards all of it: API calls hold it
// for a few table operations, the output for one block of mixing, so a sound's
// samples can be freed as soon as its voices are stopped under the lock.
class Mixer
{
public:
    explicit Mixer(std::uint32_t system);

    std::mutex& Mutex() { return mutex_; }

    // Everything below expects the caller to hold Mutex().
    void Open(int maxVoices);
    void Close();
    bool IsOpen() const { return open_; }
    std::uint32_t SystemSerial() const { return system_; }

    Voice* FindVoice(const Handle& h);
    GroupState* FindGroup(const Handle& h);
    SoundSlot* FindSound(const Handle& h);
    Handle VoiceHandle(int index) const { return {system_, std::uint32_t(index), voices_[std::size_t(index)].generation}; }
    Handle GroupHandle(int index) const { return {system_, std::uint32_t(index), groups_[std::size_t(index)].generation}; }
    Handle SoundHandle(int index) const { return {system_, std::uint32_t(index), sounds_[std::size_t(index)].generation}; }
    int IndexOf(const GroupState& g) const { return int(&g - groups_.data()); }
    int IndexOf(const SoundSlot& s) const { return int(&s - sounds_.data()); }

    int AddSound(std::unique_ptr<const SampleBuffer> buffer, FMOD_MODE mode); // -1 when full
    std::unique_ptr<const SampleBuffer> ReleaseSound(int index); // the caller frees it unlocked
    int AddGroup(const char* name); // under master; -1 when full
    void ReleaseGroup(int index);
    int StartVoice(int sound, int group, bool paused); // -1 when every voice is live
    void StopVoice(Voice& v);
    void StopGroup(int group);
    bool GroupIsPlaying(int group) const;
    void Update(); // applies 3D positions, reaps finished voices

    Listener listener;
    Settings3D settings;

    // Adds every live voice into `out` (interleaved stereo, overwritten).
    void Mix(float* out, int frames); // takes the lock
    void MixLocked(float* out, int frames);

private:
    struct GroupEffect
    {
        float volume;
        float pitch;
        float pan;
        bool mute;
        bool paused;
    };

    bool Below(int group, int ancestor) const;
    void Reap(Voice& v);
    void ComputeGroupEffects();
    void TargetGains(const Voice& v, const GroupEffect& g, float& left, float& right) const;
    void MixVoice(Voice& v, float ratio, float left, float right, float* out, int frames);

    std::mutex mutex_;
    std::uint32_t system_;
    bool open_ = false;
    int maxVoices_ = 0;
    Listener heardListener_; // the listener as of the last update()
    bool listenerHeard_ = false;
    std::array<Voice, kMaxVoices> voices_;
    std::vector<GroupState> groups_;
    std::vector<GroupEffect> effects_; // one per group, filled per block
    std::vector<SoundSlot> sounds_;
};
}
