#pragma once

#include "Platform/Audio/FmodCommon.h"
#include "Platform/Audio/Handle.h"

namespace OrvaneEngine::FMOD::Studio
{
// The top-level sound system; it owns one core FMOD::System. The pointer is a
// handle: after release every call returns FMOD_ERR_INVALID_HANDLE, and
// releasing the core system afterwards is harmless.
class System : SoundLayer::HandleObject
{
public:
    static FMOD_RESULT create(System** system, unsigned int headerVersion = FMOD_VERSION);

    FMOD_RESULT getLowLevelSystem(FMOD::System** system);
    // Opens the output (see SoundLayer::OpenAudioOutput) with up to maxChannels
    // (1 to 512) channels playing at once.
    FMOD_RESULT initialize(int maxChannels, FMOD_STUDIO_INITFLAGS studioFlags, FMOD_INITFLAGS flags,
                           void* extraDriverData);
    FMOD_RESULT update(); // the core system's update
    FMOD_RESULT release(); // closes the output and frees every sound, group and channel
};
}
