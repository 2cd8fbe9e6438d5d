/*
 * Carries out each call on a sound handle as a short operation on its SoundSlot, reached through
 * With or Get.
 */
#include "Platform/Audio/Sound.h"

#include "Platform/Audio/AudioCore.h"
#include "Platform/Audio/ModeBits.h"

namespace OrvaneEngine::FMOD
{
using namespace SoundLayer;

FMOD_RESULT Sound::release()
{
    std::unique_ptr<const SampleBuffer> samples;
    return With<SoundSlot>(this, [&](SoundSlot& s, Mixer& m) { samples = m.ReleaseSound(m.IndexOf(s)); });
    // `samples` is freed here, after the mixer's lock.
}

FMOD_RESULT Sound::setMode(FMOD_MODE mode)
{
    // Given FMOD_3D, a looping 2D sound turns 3D and still loops.
    return With<SoundSlot>(this, [&](SoundSlot& s, Mixer&) { s.mode = MergeMode(s.mode, mode); });
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    return Get(this, &SoundSlot::mode, mode);
}

FMOD_RESULT Sound::getDefaults(float* frequency)
{
    // Checked before the handle, so a null pointer gives this error even on a released sound.
    if (frequency == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    return With<SoundSlot>(this, [&](SoundSlot& s, Mixer&) { *frequency = s.buffer->rate; });
}
}
