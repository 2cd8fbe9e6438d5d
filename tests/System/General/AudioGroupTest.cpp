/*
 * Checks a wrapper around an FMOD channel group: its controls, its behaviour without a group, and
 * who releases the group. Controls return the wrapper so calls can be chained, and their effect is
 * measured on rendered audio or read back from the manager. A group the manager lists survives its
 * wrapper, while any other group is released with the wrapper that holds it last.
 */
#include "System/General/AudioGroup.h"
#include "System/Math/Vec3.h"

#include "Support/AudioWorld.h"

#include <type_traits>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
using AudioGroupTest = AudioWorldFixture;

static_assert(!std::is_copy_constructible_v<AudioGroup> && !std::is_copy_assignable_v<AudioGroup>,
              "a copy would release its group twice");
static_assert(std::is_nothrow_move_constructible_v<AudioGroup> && std::is_nothrow_move_assignable_v<AudioGroup>);

TEST(AudioGroupNone, AnswersAsNoGroupAndCallsNothing)
{
    AudioGroup none;
    EXPECT_EQ(none.GetAudioGroup(), nullptr);
    // Without a group the wrapper reports paused and not playing, so a caller that tests either
    // one sees silence.
    EXPECT_TRUE(none.IsPaused());
    EXPECT_FALSE(none.IsMute());
    EXPECT_FALSE(none.IsPlaying());
    EXPECT_EQ(&none.Stop().Pause().Unpause().TogglePause().Mute().Unmute().ToggleMute().SetVolume(2.0f).SetPitch(
                  0.5f).SetPan(1.0f).SetPosition(Vec3(1, 2, 3)),
              &none);
}

TEST_F(AudioGroupTest, ControlsChainOnTheGroup)
{
    LoadConstant("tone.wav", 0.5f, kRate);
    AudioGroup sfx(audio.GetAudioGroup("sfx"));
    AudioSource* source = Playing("tone.wav");
    EXPECT_TRUE(sfx.IsPlaying());
    EXPECT_FALSE(sfx.IsPaused());

    sfx.SetVolume(0.5f).SetPan(1.0f).Mute();
    EXPECT_TRUE(sfx.IsMute());
    EXPECT_EQ(Heard(1), 0.0f);
    sfx.ToggleMute();
    EXPECT_FALSE(sfx.IsMute());
    // The tone's constant 0.5 times the group volume of 0.5 gives the expected 0.25.
    EXPECT_NEAR(Heard(1), 0.25f, 1e-5f) << "volume unclamped, pan added to the channel's";
    sfx.SetVolume(2.0f);
    EXPECT_EQ(audio.GetGroupVolume("sfx"), 2.0f) << "passed on unchanged";
    sfx.TogglePause();
    EXPECT_TRUE(sfx.IsPaused());
    EXPECT_EQ(MaxAbs(Render(100)), 0.0f);
    sfx.Unpause().SetPitch(0.5f).SetPosition(Vec3(1, 2, 3));
    FMOD_VECTOR at{};
    // Just the position is wanted, so null is passed in place of the velocity.
    audio.GetAudioGroup("sfx")->get3DAttributes(&at, nullptr);
    EXPECT_EQ(at.y, 2.0f);
    sfx.Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(sfx.IsPlaying());
}

// The wrapper releases only a group it owns: never master or a group of the manager's
// table, which go on working after it; a moved-from wrapper releases nothing.
TEST_F(AudioGroupTest, ReleasesOnlyAGroupItOwns)
{
    for (const char* name : {"sfx", "master", "bgm"})
    {
        AudioGroup wrapped(audio.GetAudioGroup(name));
        // Both wrappers end with each turn, the emptied one and the one now holding the group. The
        // next loop shows that the groups outlived them.
        AudioGroup moved(std::move(wrapped));
        EXPECT_EQ(wrapped.GetAudioGroup(), nullptr);
    }
    for (const char* name : {"sfx", "master", "bgm"})
        EXPECT_EQ(audio.GetAudioGroup(name)->setMute(false), FMOD_OK) << name;

    // Created directly on the FMOD system, these groups are not in the manager's table, so their
    // wrappers own them.
    FMOD::ChannelGroup* own = nullptr;
    audio.GetSystem()->createChannelGroup("own", &own);
    FMOD::ChannelGroup* other = nullptr;
    audio.GetSystem()->createChannelGroup("other", &other);
    {
        AudioGroup owner(own);
        AudioGroup second(other);
        second = std::move(owner); // other is released here, own when second goes
        // A call on a released group reports an invalid handle, which the test uses to tell
        // whether a release has happened.
        EXPECT_EQ(other->setMute(true), FMOD_ERR_INVALID_HANDLE);
        EXPECT_EQ(own->setMute(true), FMOD_OK);
    }
    EXPECT_EQ(own->setMute(true), FMOD_ERR_INVALID_HANDLE);

    // A group the table forgot is the wrapper's to release.
    FMOD::ChannelGroup* dialogue = audio.GetAudioGroup("dialogue");
    // The pointer is fetched before the name is removed, because the table is where it is looked
    // up. Had the group stayed listed, the wrapper would have left it alone.
    audio.RemoveAudioGroup("dialogue");
    {
        AudioGroup dropped(dialogue);
    }
    EXPECT_EQ(dialogue->setMute(true), FMOD_ERR_INVALID_HANDLE);
}
}
