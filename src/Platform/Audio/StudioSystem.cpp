/*
 * Fronts an AudioCore with handles that carry just its serial. Calls look the core up by that
 * serial or pass it on, so no pointer to the core is kept here.
 */
#include "Platform/Audio/StudioSystem.h"

#include "Platform/Audio/AudioCore.h"
#include "Platform/Audio/System.h"

namespace OrvaneEngine::FMOD::Studio
{
using namespace SoundLayer;

namespace
{
// Both system handles of a core are its serial with index 0, generation 1.
Handle SystemHandle(std::uint32_t serial)
{
    return {serial, 0, 1};
}
}

FMOD_RESULT System::create(System** system, unsigned int headerVersion)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Both checks precede Create, so a refused call makes no core and leaves *system as it was.
    if (headerVersion != FMOD_VERSION)
        return FMOD_ERR_HEADER_MISMATCH;
    *system = SystemHandle(AudioCore::Create()).As<System>();
    return FMOD_OK;
}

FMOD_RESULT System::getLowLevelSystem(FMOD::System** system)
{
    if (system == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The serial is read from the pointer's value; the object is never dereferenced.
    const std::uint32_t serial = Handle::Of(this).system;
    if (!AudioCore::Find(serial))
        return FMOD_ERR_INVALID_HANDLE;
    *system = SystemHandle(serial).As<FMOD::System>();
    return FMOD_OK;
}

FMOD_RESULT System::initialize(int maxChannels, FMOD_STUDIO_INITFLAGS, FMOD_INITFLAGS, void*)
{
    // The shared_ptr keeps the core alive until Initialize returns, even if it is released
    // meanwhile.
    const std::shared_ptr<AudioCore> core = AudioCore::Find(Handle::Of(this).system);
    return core ? core->Initialize(maxChannels) : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT System::update()
{
    // Nothing is looked up here; a stale serial is left for the core system's update to reject.
    return SystemHandle(Handle::Of(this).system).As<FMOD::System>()->update();
}

FMOD_RESULT System::release()
{
    return AudioCore::Release(Handle::Of(this).system) ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}
}
