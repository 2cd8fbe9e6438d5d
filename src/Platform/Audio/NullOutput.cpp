/*
 * Mixes on the caller's thread; Mix locks the mixer, so the caller must not already hold that
 * lock.
 */
#include "Platform/Audio/NullOutput.h"

#include "Platform/Audio/Mixer.h"

namespace OrvaneEngine::SoundLayer
{
bool NullOutput::Render(float* buffer, int frames)
{
    mixer_.Mix(buffer, frames);
    return true;
}
}
