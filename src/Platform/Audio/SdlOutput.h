#pragma once

#include "Platform/Audio/AudioOutput.h"

#include <SDL_audio.h>

#include <memory>
#include <string>

namespace OrvaneEngine::Audio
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
    static void Callback(void* user, Uint8* stream, int bytes);

    Mixer& mixer_;
    SDL_AudioDeviceID device_ = 0;
};
}
