#pragma once

#include "Platform/Audio/FmodCommon.h"
#include "Platform/Audio/Handle.h"

namespace OrvaneEngine::FMOD
{
// A decoded sound file, made by System::createSound. The pointer is a handle:
// after release (or once its system is released) every call returns
// FMOD_ERR_INVALID_HANDLE and does nothing.
class Sound : SoundLayer::HandleObject
{
public:
    // Stops every channel playing the sound, then frees its samples.
    FMOD_RESULT release();
    // The mode new channels start with; only the categories given change.
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    // The rate channels of the sound start at: the file's own, in Hz.
    FMOD_RESULT getDefaults(float* frequency);
};
}
