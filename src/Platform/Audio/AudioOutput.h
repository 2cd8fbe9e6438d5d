#pragma once

#include <memory>

namespace OrvaneEngine::SoundLayer
{
class Mixer;

// Where mixed sound goes. A device output pulls blocks from the mixer on its
// own thread; the null output mixes only when asked to.
class AudioOutput
{
public:
    virtual ~AudioOutput() = default;

    // After Stop the output never calls the mixer again.
    virtual void Stop() = 0;

    // Mixes `frames` interleaved stereo frames into `buffer`; false for outputs
    // that render by themselves.
    virtual bool Render(float* buffer, int frames) = 0;
};

// The output ORVANE_AUDIO_OUTPUT asks for ("sdl", the default, or "null").
// When no SDL device opens, SDL's dummy driver and then the null output take
// over, with one line on standard output.
std::unique_ptr<AudioOutput> OpenAudioOutput(Mixer& mixer);
}
