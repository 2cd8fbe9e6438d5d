/*
 * Plays the mix through an audio device whose callback pulls each block from the mixer. The mixer
 * is held by reference and must outlive the output.
 */
#include "Platform/Audio/SdlOutput.h"

#include "Platform/Audio/Mixer.h"

#include <SDL.h>

namespace OrvaneEngine::SoundLayer
{
std::unique_ptr<SdlOutput> SdlOutput::Open(Mixer& mixer, const char* driver, std::string& error)
{
    if (driver != nullptr)
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    const int started = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (driver != nullptr)
        SDL_ResetHint(SDL_HINT_AUDIODRIVER); // read only at start-up
    if (started != 0)
    {
        error = SDL_GetError();
        return nullptr;
    }

    SDL_AudioSpec wanted{};
    wanted.freq = kOutputRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = kOutputChannels;
    wanted.samples = 512;
    wanted.callback = &SdlOutput::Callback;
    std::unique_ptr<SdlOutput> output(new SdlOutput(mixer));
    wanted.userdata = output.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the device takes.
    output->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (output->device_ == 0)
    {
        error = SDL_GetError();
        // The output's destructor does nothing while device_ is 0, so the subsystem start is
        // undone here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused; callbacks begin only now, once device_ is set.
    SDL_PauseAudioDevice(output->device_, 0);
    return output;
}

SdlOutput::~SdlOutput()
{
    Stop();
}

// Must not be called with the mixer locked: closing waits for a callback that may itself be
// waiting for that lock. Repeated calls do nothing.
void SdlOutput::Stop()
{
    if (device_ == 0)
        return;
    SDL_CloseAudioDevice(device_); // waits for a running callback
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlOutput::Callback(void* user, std::uint8_t* stream, int bytes)
{
    auto* self = static_cast<SdlOutput*>(user);
    // SDL counts bytes and Mix counts frames of 8 bytes, so 4096 bytes are 512 frames.
    self->mixer_.Mix(reinterpret_cast<float*>(stream), bytes / int(sizeof(float) * kOutputChannels));
}
}
