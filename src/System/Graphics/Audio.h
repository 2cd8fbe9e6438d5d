#pragma once

#include "System/Graphics/Resource.h"

#include <string>

namespace OrvaneEngine
{
class AudioManager;
namespace FMOD
{
class Sound;
}

// A sound file, decoded whole by the audio manager's sound system when the resource is
// built. Without a manager or a system, or when the file does not decode, the resource
// has no sound and plays nothing. Unloading first makes every source of the manager
// that holds the resource forget it, as the resource may be freed next.
class Audio : public Resource
{
public:
    Audio() = default;
    Audio(const char* path, AudioManager* manager);
    Audio(const std::string& path, AudioManager* manager);

    // Renames the resource to the path; the sound stays.
    void Load(const std::string& path) override { SetName(path); }
    // The sources forget the resource, then the sound is released.
    void Unload() override;

    FMOD::Sound* GetSound() const { return m_sound; }

private:
    // The resource manager gives the empty resource of a failed load its manager too.
    friend class ResourceManager;

    FMOD::Sound* m_sound = nullptr;
    AudioManager* m_manager = nullptr;
};
}
