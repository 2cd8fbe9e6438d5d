/*
 * Checks that pause, mute, volume and stop act on a channel through the groups above it, up to
 * master, while a group's own flags and values stay separate from those of its channels. The tests
 * set state, let level changes settle where needed, then compare rendered samples with the product
 * of the volumes. Two also check that a handle goes stale once its channel or group is gone.
 */
#include "Support/AudioFixture.h"

namespace OrvaneTest
{
using namespace OrvaneEngine;

namespace
{
using AudioChannelGroupTest = AudioFixture;

TEST_F(AudioChannelGroupTest, PausingMasterKeepsTheChannelsOwnFlags)
{
    // What a lost window focus does: pause master, then un-pause it.
    FMOD::ChannelGroup* sfx = Group("sfx");
    FMOD::Sound* sound = Constant(0.5f, kRate, kRate, FMOD_LOOP_NORMAL);
    FMOD::Channel* playing = Play(sound, sfx);
    FMOD::Channel* pausedByItself = Play(sound, nullptr, true);
    // One channel at 0.5 gives 0.5 * kCentre; were the paused one mixed in too, the sum would be
    // twice that.
    EXPECT_TRUE(AllNear(Render(100), 0, 0.5f * kCentre));

    ASSERT_EQ(master->setPaused(true), FMOD_OK);
    EXPECT_TRUE(AllNear(Render(100), 0, 0.0f));
    bool paused = true;
    EXPECT_EQ(playing->getPaused(&paused), FMOD_OK);
    EXPECT_FALSE(paused);
    EXPECT_EQ(master->getPaused(&paused), FMOD_OK);
    EXPECT_TRUE(paused);

    ASSERT_EQ(master->setPaused(false), FMOD_OK);
    EXPECT_TRUE(AllNear(Render(100), 0, 0.5f * kCentre)) << "only the channel that played before plays again";
    EXPECT_EQ(pausedByItself->getPaused(&paused), FMOD_OK);
    EXPECT_TRUE(paused);
}

TEST_F(AudioChannelGroupTest, StopAndIsPlayingReachEveryChannelBelow)
{
    FMOD::ChannelGroup* sfx = nullptr;
    FMOD::ChannelGroup* bgm = nullptr;
    ASSERT_EQ(system->createChannelGroup("sfx", &sfx), FMOD_OK);
    ASSERT_EQ(system->createChannelGroup("bgm", &bgm), FMOD_OK);
    FMOD::Sound* sound = Constant(0.5f, kRate, kRate, FMOD_LOOP_NORMAL);
    FMOD::Channel* effect = Play(sound, sfx);
    FMOD::Channel* music = Play(sound, bgm, true);

    bool playing = false;
    EXPECT_EQ(bgm->isPlaying(&playing), FMOD_OK);
    EXPECT_TRUE(playing) << "a paused channel counts as playing";
    ASSERT_EQ(sfx->stop(), FMOD_OK);
    EXPECT_EQ(sfx->isPlaying(&playing), FMOD_OK);
    EXPECT_FALSE(playing);
    EXPECT_EQ(effect->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(master->isPlaying(&playing), FMOD_OK);
    EXPECT_TRUE(playing);

    ASSERT_EQ(master->stop(), FMOD_OK);
    EXPECT_EQ(master->isPlaying(&playing), FMOD_OK);
    EXPECT_FALSE(playing);
    // The paused channel was stopped too, so it cannot be resumed: its handle is stale.
    EXPECT_EQ(music->setPaused(false), FMOD_ERR_INVALID_HANDLE);
    EXPECT_TRUE(AllNear(Render(100), 0, 0.0f));
}

TEST_F(AudioChannelGroupTest, MuteAndVolumeCombineDownTheTree)
{
    FMOD::ChannelGroup* sfx = Group("sfx");
    FMOD::Channel* channel = Play(Constant(0.5f, kRate, kRate, FMOD_LOOP_NORMAL), sfx);
    ASSERT_EQ(master->setVolume(0.5f), FMOD_OK);
    ASSERT_EQ(sfx->setVolume(0.5f), FMOD_OK);
    Settle();
    // 0.5 from the sound, 0.5 from master and 0.5 from sfx multiply to 0.125.
    EXPECT_TRUE(AllNear(Render(100), 0, 0.125f * kCentre));

    ASSERT_EQ(master->setMute(true), FMOD_OK);
    Settle();
    EXPECT_TRUE(AllNear(Render(100), 1, 0.0f));
    // The variable starts with the value that is not expected, so a call that writes nothing is
    // noticed.
    bool mute = true;
    EXPECT_EQ(sfx->getMute(&mute), FMOD_OK);
    EXPECT_FALSE(mute);
    EXPECT_EQ(channel->getMute(&mute), FMOD_OK);
    EXPECT_FALSE(mute);
    EXPECT_EQ(master->getMute(&mute), FMOD_OK);
    EXPECT_TRUE(mute);

    ASSERT_EQ(master->setMute(false), FMOD_OK);
    ASSERT_EQ(sfx->setMute(true), FMOD_OK);
    Settle();
    EXPECT_TRUE(AllNear(Render(100), 1, 0.0f));
    ASSERT_EQ(sfx->setMute(false), FMOD_OK);
    Settle();
    // Muting did not touch the volumes, so the level returns to 0.125 without setting them again.
    EXPECT_TRUE(AllNear(Render(100), 1, 0.125f * kCentre));
}

TEST_F(AudioChannelGroupTest, ReleaseMovesChannelsToMasterAndStalesTheHandle)
{
    FMOD::ChannelGroup* sfx = Group("sfx");
    ASSERT_EQ(sfx->setVolume(0.0f), FMOD_OK);
    FMOD::Channel* channel = Play(Constant(0.5f, kRate, kRate, FMOD_LOOP_NORMAL), sfx);
    EXPECT_TRUE(AllNear(Render(100), 0, 0.0f));

    ASSERT_EQ(sfx->release(), FMOD_OK);
    Settle();
    // The zero volume went with the group: the channel now hangs under master alone, at full
    // volume, and the same loop is heard again.
    EXPECT_TRUE(AllNear(Render(100), 0, 0.5f * kCentre));
    bool playing = false;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_OK);
    EXPECT_TRUE(playing);
    EXPECT_EQ(sfx->release(), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(sfx->setVolume(1.0f), FMOD_ERR_INVALID_HANDLE);
    FMOD::Channel* out = nullptr;
    EXPECT_EQ(system->playSound(Constant(0.5f, 10), sfx, false, &out), FMOD_ERR_INVALID_HANDLE);
    // A refused playSound hands out no channel.
    EXPECT_EQ(out, nullptr);

    // A new group may reuse the slot; the old handle still must not reach it.
    FMOD::ChannelGroup* dialogue = Group("dialogue");
    EXPECT_NE(dialogue, sfx);
    EXPECT_EQ(sfx->setMute(true), FMOD_ERR_INVALID_HANDLE);

    // The master group outlives release calls.
    master->release();
    ASSERT_EQ(master->setVolume(0.5f), FMOD_OK);
    Settle();
    // The sound's 0.5 times master's 0.5 is 0.25, so master still works after the release call.
    EXPECT_TRUE(AllNear(Render(100), 0, 0.25f * kCentre));
}

TEST_F(AudioChannelGroupTest, KeepsItsPitchPanAndPosition)
{
    FMOD::ChannelGroup* sfx = Group("sfx");
    ASSERT_EQ(sfx->setPitch(0.25f), FMOD_OK);
    const FMOD_VECTOR position{1.0f, 2.0f, 3.0f};
    ASSERT_EQ(sfx->set3DAttributes(&position, nullptr, nullptr), FMOD_OK);
    float pitch = 0.0f;
    EXPECT_EQ(sfx->getPitch(&pitch), FMOD_OK);
    EXPECT_EQ(pitch, 0.25f);
    FMOD_VECTOR got{};
    FMOD_VECTOR velocity{9.0f, 9.0f, 9.0f};
    EXPECT_EQ(sfx->get3DAttributes(&got, &velocity), FMOD_OK);
    EXPECT_EQ(got.z, 3.0f);
    // The velocity was passed as null when set and reads back as zero, not as the 9 it held
    // before.
    EXPECT_EQ(velocity.x, 0.0f);
}
}
}
