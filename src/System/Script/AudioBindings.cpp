// The Audio namespace on the audio manager's groups, and the audio components.
#include "System/Script/ScriptBindings.h"

#include "Components/AudioListener.h"
#include "Components/AudioSource.h"
#include "Components/Grid.h"
#include "Platform/LuaBind/LuaBind.h"
#include "System/General/AudioManager.h"
#include "System/Graphics/Audio.h"
#include "System/Script/ScriptGlobals.h"

#include <string>

namespace OrvaneEngine
{
namespace
{
// The two modes of AudioSource SetMode.
constexpr unsigned kAudio2D = AudioSource::MODE_2D;
// Named constants because AddProperty below is given an address, which an enumerator does not
// have.
constexpr unsigned kAudio3D = AudioSource::MODE_3D;
}

// Fills the Audio namespace first, then the classes. The group functions hold no pointer to the
// audio manager: each one asks ScriptAudio for it when a script makes the call, and passes its own
// script name along. A new entry has to pass its own name too, not that of the entry it was copied
// from.
void RegisterAudioBindings(lua_State* L)
{
    // "2D" and "3D" are not Lua names: scripts index Audio["2D"]. A group the manager does
    // not know changes nothing and reads as unmuted at volume 0.
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Audio")
        .AddProperty("2D", &kAudio2D)
        .AddProperty("3D", &kAudio3D)
        .AddFunction("MuteGroup", [](const std::string& name) { ScriptAudio("Audio.MuteGroup").MuteGroup(name); })
        .AddFunction("UnmuteGroup",
                     [](const std::string& name) { ScriptAudio("Audio.UnmuteGroup").UnmuteGroup(name); })
        .AddFunction("PauseAll", [] { ScriptAudio("Audio.PauseAll").PauseAll(); })
        .AddFunction("UnpauseAll", [] { ScriptAudio("Audio.UnpauseAll").UnpauseAll(); })
        .AddFunction("SetGroupVolume",
                     [](const std::string& name, float volume) {
                         // Both arguments go on as given; no range is applied to the volume here.
                         ScriptAudio("Audio.SetGroupVolume").SetGroupVolume(name, volume);
                     })
        .AddFunction("GetGroupVolume",
                     [](const std::string& name) { return ScriptAudio("Audio.GetGroupVolume").GetGroupVolume(name); })
        .AddFunction("GetGroupMuted",
                     [](const std::string& name) { return ScriptAudio("Audio.GetGroupMuted").CheckIfMute(name); });

    // Several AudioSource names differ between the two sides: the script's SetSound is the C++
    // SetSoundPointer, while the C++ SetSound is the script's SetSoundByName. Play, SetMode and
    // SetGroup stand for PlayAudio, SetAudioMode and SetGroupTag. The quoted names are what
    // scripts call, so a C++ member can be renamed without touching them.
    const LuaBind::Namespace global = LuaBind::GetGlobalNamespace(L);
    // Registered with no members of its own; what a script can call on it comes from Component.
    global.DeriveClass<AudioListener, Component>("AudioListener");
    // The members that return the source itself hand back the script's own reference.
    global.DeriveClass<AudioSource, Component>("AudioSource")
        .AddFunction("IsMute", &AudioSource::IsMute)
        .AddFunction("IsPlaying", &AudioSource::IsPlaying)
        .AddFunction("IsPaused", &AudioSource::IsPaused)
        .AddFunction("Stop", &AudioSource::Stop)
        .AddFunction("Pause", &AudioSource::Pause)
        .AddFunction("Unpause", &AudioSource::Unpause)
        .AddFunction("Mute", &AudioSource::Mute)
        .AddFunction("Unmute", &AudioSource::Unmute)
        .AddFunction("SetVolume", &AudioSource::SetVolume)
        .AddFunction("SetPitch", &AudioSource::SetPitch)
        .AddFunction("SetFrequency", &AudioSource::SetFrequency)
        .AddFunction("SetPan", &AudioSource::SetPan)
        .AddFunction("SetLoopCount", &AudioSource::SetLoopCount)
        .AddFunction("Set3DArea", &AudioSource::Set3DArea)
        .AddFunction("SetLoop", &AudioSource::SetLoop)
        .AddFunction("SetGroup", &AudioSource::SetGroupTag)
        .AddFunction("SetMode", &AudioSource::SetAudioMode)
        .AddFunction("Play", &AudioSource::PlayAudio)
        .AddFunction("PlayAtPosition", &AudioSource::PlayAudioAtPosition)
        .AddFunction("GetGroup", &AudioSource::GetGroupTag)
        .AddFunction("SetSoundByName", &AudioSource::SetSound)
        // nil takes the sound off.
        .AddFunction("SetSound", &AudioSource::SetSoundPointer)
        .AddFunction("SetPosition", &AudioSource::SetPosition)
        .AddFunction("GetVolume", &AudioSource::GetVolume);
    // Grid is registered here although it has nothing to do with sound; its three entries go
    // straight to the C++ methods of the same names.
    global.DeriveClass<Grid, Component>("Grid")
        .AddFunction("PathFind", &Grid::PathFind)
        .AddFunction("IsUpdated", &Grid::IsUpdated)
        .AddFunction("Update", &Grid::Update);
}
}
