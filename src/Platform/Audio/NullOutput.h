#pragma once

#include "Platform/Audio/AudioOutput.h"

namespace OrvaneEngine::SoundLayer
{
// Renders only when asked: deterministic sound for tests and tools.
class NullOutput final : public AudioOutput
{
public:
    explicit NullOutput(Mixer& mixer) : mixer_(mixer) {}

    void Stop() override {}
    bool Render(float* buffer, int frames) override;

private:
    Mixer& mixer_;
};
}
