// The Audio namespace and the audio component classes over the audio system on the null
// output, with a real script manager.
#include "Support/AudioWorld.h"
#include "Support/LuaChunks.h"
#include "Support/ScopedScriptGlobals.h"

#include "System/Script/ScriptManager.h"

using namespace OrvaneEngine;
using namespace OrvaneTest;
using LuaBind::LuaRef;

namespace
{
// The audio world is a base class so that its factory, event manager and audio system exist before
// the script manager and outlive it.
class ScriptAudio : public testing::Test, public AudioWorld
{
protected:
    ScriptAudio()
    {
        // The manager gets its collaborators before InitializeSystem runs, and the Lua state is
        // fetched afterwards. The script globals are members, so they are already in place when
        // this body starts.
        scripts.SetGameObjectFactory(&factory);
        scripts.SetSystemEventManager(&systemEvents);
        factory.SetScriptManager(&scripts);
        scripts.InitializeSystem();
        L = scripts.GetLuaState();
    }

    // Gives the error text of a chunk, or an empty string when it ran without an error.
    std::string Run(const std::string& code) { return RunChunk(L, code); }
    std::string Text(const std::string& expression) { return EvalChunk(L, expression).ToString(); }

    ScriptManager scripts;
    // Declared after scripts, so it is destroyed first, while the manager still exists.
    ScopedScriptGlobals globals{{.factory = &factory, .audio = &audio}};
    lua_State* L = nullptr;
};

TEST_F(ScriptAudio, GroupsByName)
{
    ExpectValues(L, {
                        {"Audio['2D']", "0"},
                        {"Audio['3D']", "1"},
                        {"Audio.GetGroupVolume('sfx')", "1.0"},
                        {"Audio.GetGroupVolume('no group')", "0.0"},
                        {"Audio.GetGroupMuted('no group')", "false"},
                    });
    // The rows build on one another. 1.5 and -1 are clamped to 1 and 0; 0 / 0 is NaN, which is
    // ignored, so the last row reads the 0.25 left by the row before it.
    const struct
    {
        const char* set;
        const char* reads;
    } volumes[] = {{"1.5", "1.0"}, {"-1", "0.0"}, {"0.25", "0.25"}, {"0 / 0", "0.25"}};
    for (const auto& v : volumes)
    {
        EXPECT_EQ(Run(std::string("Audio.SetGroupVolume('sfx', ") + v.set + ")"), "") << v.set;
        EXPECT_EQ(Text("Audio.GetGroupVolume('sfx')"), v.reads) << v.set;
    }
    EXPECT_EQ(Run("Audio.MuteGroup('bgm')"), "");
    EXPECT_TRUE(audio.CheckIfMute("bgm"));
    EXPECT_EQ(Text("Audio.GetGroupMuted('bgm')"), "true");
    // Muting or setting an unknown group is no script error and must not create the group, which
    // the check on GetAudioGroup confirms.
    EXPECT_EQ(Run("Audio.UnmuteGroup('bgm') Audio.MuteGroup('no group') Audio.SetGroupVolume('no group', 1)"), "");
    EXPECT_FALSE(audio.CheckIfMute("bgm"));
    EXPECT_EQ(audio.GetAudioGroup("no group"), nullptr) << "nothing adds a group";

    // A constant signal has no zero crossings, so a silent block can only come from the pause, not
    // from where the wave happens to be.
    LoadConstant("held.wav", 0.5f, kRate);
    Playing("held.wav");
    EXPECT_EQ(Run("Audio.PauseAll()"), "");
    EXPECT_EQ(MaxAbs(Render(2000)), 0.0f);
    EXPECT_EQ(Run("Audio.UnpauseAll()"), "");
    EXPECT_GT(MaxAbs(Render(2000)), 0.0f);
}

// The members returning the source hand back the script's own reference to it.
TEST_F(ScriptAudio, SourceMembersReachTheirOperations)
{
    LoadConstant("tone.wav", 0.5f, kRate);
    AudioSource* source = Source();
    LuaRef::GlobalTable(L).Set("object", source->GetOwner());
    // Passed as a pointer to const, so the script holds a read-only sound for the SetSound calls
    // further down.
    LuaRef::GlobalTable(L).Set("sound", static_cast<const Audio*>(Sound("tone.wav")));
    // A failed assert in the chunk raises an error that Run returns, so an empty result means they
    // all held. rawequal compares identity and bypasses any __eq, which proves that the setters
    // return the very same object and not a new wrapper.
    EXPECT_EQ(Run(R"(
        local s = object:GetAudioSource()
        assert(s:Enabled() and object:GetAudioListener() == nil)
        s:SetSoundByName('tone.wav')
        s:SetGroup('music')
        assert(s:GetGroup() == 'music')
        s:SetVolume(0.5)
        assert(s:GetVolume() == 0.5)
        for _, name in ipairs({'Stop', 'Pause', 'Unpause', 'Mute', 'Unmute'}) do
            assert(rawequal(s[name](s), s), name)
        end
        assert(rawequal(s:SetPitch(2), s) and rawequal(s:SetFrequency(22050), s) and rawequal(s:SetPan(-1), s))
        assert(rawequal(s:SetLoopCount(3), s) and rawequal(s:Set3DArea(2, 50), s))
        assert(rawequal(s:SetPosition(Math.Vec3(1, 2, 3)), s))
        s:SetLoop(false)
        s:SetMode(Audio['3D'])
        s:Play()
        assert(s:IsPlaying() and not s:IsPaused() and not s:IsMute())
        s:Mute()
        assert(s:IsMute())
        s:Pause()
        assert(s:IsPaused())
        s:PlayAtPosition(Math.Vec3(0, 0, 5))
        assert(s:IsPlaying())
    )"),
              "");
    EXPECT_EQ(source->GetGroupTag(), "music");
    EXPECT_EQ(source->GetMode(), AudioSource::MODE_3D);
    // The count survives SetLoop(false), so the flag and the count are stored separately.
    EXPECT_EQ(source->GetLoopCount(), 3);
    EXPECT_FLOAT_EQ(source->GetMaxArea(), 50.0f);
    // Still the value from SetPosition: PlayAtPosition came later with (0, 0, 5) but did not
    // replace it.
    EXPECT_EQ(source->GetPosition(), Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(source->GetPan(), -1.0f);
    EXPECT_FALSE(source->GetLoop());

    // A read-only sound is taken; nil takes the sound off.
    EXPECT_EQ(Run("object:GetAudioSource():SetSound(nil)"), "");
    // Taking the sound off also clears the name.
    EXPECT_EQ(source->GetAudio(), nullptr);
    EXPECT_EQ(source->GetAudioName(), "");
    EXPECT_EQ(Run("object:GetAudioSource():SetSound(sound)"), "");
    EXPECT_EQ(source->GetAudioName(), "tone.wav");
    // The argument number leaves out the object before the colon, so the sound is #1. A value of
    // the wrong class is refused by name instead of being treated as nil.
    EXPECT_EQ(Run("object:GetAudioSource():SetSound(Math.Vec3(1, 2, 3))"),
              "test:1: bad argument #1 to 'SetSound' (AudioResource expected, got Vec3)");
}
}
