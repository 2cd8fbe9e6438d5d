/*
 * Chooses where the mixed sound goes, falling back step by step so that the caller gets an output
 * even without a sound device.
 */
#include "Platform/Audio/AudioOutput.h"

#include "Platform/Audio/NullOutput.h"
#include "Platform/Audio/SdlOutput.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace OrvaneEngine::SoundLayer
{
std::unique_ptr<AudioOutput> OpenAudioOutput(Mixer& mixer)
{
    const char* choice = std::getenv("ORVANE_AUDIO_OUTPUT");
    // An explicit "null" skips SDL altogether and prints nothing.
    if (choice != nullptr && std::strcmp(choice, "null") == 0)
        return std::make_unique<NullOutput>(mixer);
    // An empty value counts as unset; another unknown one costs a line and goes on to SDL.
    if (choice != nullptr && *choice != '\0' && std::strcmp(choice, "sdl") != 0)
        std::cout << "Audio: unknown ORVANE_AUDIO_OUTPUT \"" << choice << "\" (sdl or null), using sdl" << std::endl;

    std::string error;
    if (auto output = SdlOutput::Open(mixer, nullptr, error))
        return output;
    // No sound card or server (as in CI): keep time with SDL's dummy driver.
    std::string dummyError;
    // The second attempt has its own error text, so the lines below can still give the real
    // device's fault.
    if (auto output = SdlOutput::Open(mixer, "dummy", dummyError))
    {
        std::cout << "Audio: no sound device (" << error << "), using SDL's dummy driver" << std::endl;
        return output;
    }
    std::cout << "Audio: no sound device (" << error << "; dummy driver: " << dummyError
              << "), using the null output" << std::endl;
    return std::make_unique<NullOutput>(mixer);
}
}
