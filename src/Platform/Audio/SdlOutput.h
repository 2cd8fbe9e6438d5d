#pragma once

#include "Platform/Audio/AudioOutput.h"

#include <cstdint>
#include <memory>
#include <string>

namespace OrvaneEngine::SoundLayer
{
// An SDL audio device: 48 kHz float stereo, mixed on SDL's audio thread.
class SdlOutput final : public AudioOutput
{
public:
    // Starts SDL's audio subsystem (with `driver` forced when given) and opens
    // the default device; null with `error` set when either fails.
    static std::unique_ptr<SdlOutput> Open(Mixer& mixer, const char* driver, std::string& error);

    ~SdlOutput() override;
    void Stop() override;
    bool Render(float*, int) override { return false; }

private:
    explicit SdlOutput(Mixer& mixer) : mixer_(mixer) {}
    static void Callback(void* user, std::uint8_t* stream, int bytes);

    Mixer& mixer_;
    std::uint32_t device_ = 0; // an SDL_AudioDeviceID
};
}
