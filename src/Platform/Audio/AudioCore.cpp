/*
 * Keeps the table of live sound systems and carries each through opening, rendering and closing.
 * Create enters a closed core under a new serial, and Initialize connects the mixer to an output.
 * Release takes the core out of the table before closing it, so a call that already found it can
 * finish on its own reference.
 */
#include "Platform/Audio/AudioCore.h"

#include <unordered_map>

namespace OrvaneEngine::SoundLayer
{
namespace
{
struct Registry
{
    std::mutex mutex;
    std::unordered_map<std::uint32_t, std::shared_ptr<AudioCore>> cores;
    std::uint32_t lastSerial = 0;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}
}

AudioCore::~AudioCore()
{
    Close();
}

std::uint32_t AudioCore::Create()
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // Serials stay within the handle's 20 bits: after 1048575 the mask gives 0, which is skipped,
    // as are serials still in the table.
    do
        r.lastSerial = (r.lastSerial + 1) & Handle::kSystemMask;
    while (r.lastSerial == 0 || r.cores.count(r.lastSerial) != 0);
    r.cores.emplace(r.lastSerial, std::make_shared<AudioCore>(r.lastSerial));
    return r.lastSerial;
}

std::shared_ptr<AudioCore> AudioCore::Find(std::uint32_t serial)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const auto it = r.cores.find(serial);
    return it != r.cores.end() ? it->second : nullptr;
}

bool AudioCore::Release(std::uint32_t serial)
{
    std::shared_ptr<AudioCore> core;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        const auto it = r.cores.find(serial);
        if (it == r.cores.end())
            return false;
        core = std::move(it->second);
        r.cores.erase(it);
    }
    // Closed after the table's lock is dropped, so stopping a device doesn't hold up calls to
    // other systems.
    core->Close();
    return true;
}

FMOD_RESULT AudioCore::Initialize(int maxChannels)
{
    std::lock_guard life(lifeMutex_);
    if (initialized_)
        return FMOD_ERR_INITIALIZED;
    if (maxChannels < 1 || maxChannels > kMaxVoices)
        return FMOD_ERR_INVALID_PARAM;
    // The output may pull blocks before the mixer is open; until then it gets silence.
    output_ = OpenAudioOutput(mixer);
    std::lock_guard lock(mixer.Mutex());
    mixer.Open(maxChannels);
    initialized_ = true;
    return FMOD_OK;
}

FMOD_RESULT AudioCore::Render(float* buffer, int frames)
{
    if (buffer == nullptr || frames < 0)
        return FMOD_ERR_INVALID_PARAM;
    std::lock_guard life(lifeMutex_);
    if (!initialized_)
        return FMOD_ERR_UNINITIALIZED;
    return output_->Render(buffer, frames) ? FMOD_OK : FMOD_ERR_UNSUPPORTED;
}

// Runs again from the destructor after Release; the second run finds no output to stop.
void AudioCore::Close()
{
    std::lock_guard life(lifeMutex_);
    if (output_)
        output_->Stop(); // outside the mixer's lock: the device callback takes it
    {
        std::lock_guard lock(mixer.Mutex());
        mixer.Close();
    }
    output_.reset();
    initialized_ = false;
}
}
