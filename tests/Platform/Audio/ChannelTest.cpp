/*
 * Checks what a single channel does to its sound: level, glide, mute, pause, looping, pitch, pan,
 * mode flags and the refusal of bad values. The tests start a channel, often paused so its
 * settings are in place before the first frame, then render blocks and compare samples, count
 * sounding frames or count zero crossings. Sounds advance by the frames rendered, so positions can
 * be worked out to the frame. In the output left and right alternate, so frame n has its left
 * sample at index 2n.
 */
#include "Support/AudioFixture.h"

namespace OrvaneTest
{
using namespace OrvaneEngine;

namespace
{
using AudioChannelTest = AudioFixture;

TEST_F(AudioChannelTest, VolumeAndGroupVolumeScaleTheSamples)
{
    struct Case
    {
        float channel;
        float group;
    };
    FMOD::ChannelGroup* sfx = Group("sfx");
    FMOD::Sound* sound = Constant(0.5f, kRate, kRate, FMOD_LOOP_NORMAL);
    for (const Case c : {Case{1.0f, 1.0f}, Case{0.5f, 1.0f}, Case{1.0f, 0.25f}, Case{0.5f, 0.5f}, Case{2.0f, 1.0f},
                         Case{0.0f, 1.0f}})
    {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << " group " << c.group);
        // Started paused, so the first frame heard already has both volumes and no glide from
        // older ones shows in the block.
        FMOD::Channel* channel = Play(sound, sfx, true);
        ASSERT_EQ(channel->setVolume(c.channel), FMOD_OK);
        ASSERT_EQ(sfx->setVolume(c.group), FMOD_OK);
        ASSERT_EQ(channel->setPaused(false), FMOD_OK);
        const auto out = Render(480);
        // For 0.5 and 0.5 this is 0.5 * kCentre * 0.25. A volume of 2.0 doubles the level, so
        // volumes above 1 are not clamped.
        EXPECT_TRUE(AllNear(out, 0, 0.5f * kCentre * c.channel * c.group));
        EXPECT_TRUE(AllNear(out, 1, 0.5f * kCentre * c.channel * c.group));
        float volume = -1.0f;
        EXPECT_EQ(channel->getVolume(&volume), FMOD_OK);
        EXPECT_EQ(volume, c.channel);
        EXPECT_EQ(sfx->getVolume(&volume), FMOD_OK);
        EXPECT_EQ(volume, c.group);
        channel->stop();
    }
}

TEST_F(AudioChannelTest, VolumeChangesGlideAndSettle)
{
    FMOD::Channel* channel = Play(Constant(0.5f, kRate, kRate, FMOD_LOOP_NORMAL));
    Render(100);
    channel->setVolume(0.5f);
    const auto glide = Side(Render(SoundLayer::kRampFrames), 0);
    // Every frame must be below the one before: a single step to the new level would leave equal
    // neighbours.
    for (std::size_t i = 1; i < glide.size(); ++i)
        EXPECT_LT(glide[i], glide[i - 1]) << "frame " << i;
    EXPECT_TRUE(AllNear(Render(100), 0, 0.25f * kCentre));
}

TEST_F(AudioChannelTest, MuteSilencesWithoutStopping)
{
    FMOD::Channel* channel = Play(Ramp(4800));
    Render(100);
    ASSERT_EQ(channel->setMute(true), FMOD_OK);
    Settle();
    EXPECT_TRUE(AllNear(Render(100), 0, 0.0f));
    bool mute = false;
    EXPECT_EQ(channel->getMute(&mute), FMOD_OK);
    EXPECT_TRUE(mute);

    // A muted channel keeps its place in the sound.
    ASSERT_EQ(channel->setMute(false), FMOD_OK);
    Settle();
    const auto out = Render(1);
    // Adds up the frames rendered since the start: 100, one Settle of twice kRampFrames, 100
    // silent ones and another Settle. The ramp's value at a frame is frame / 4800, so the sample
    // tells the position, and the muted frames count towards it.
    const float frame = 100 + 2 * SoundLayer::kRampFrames + 100 + 2 * SoundLayer::kRampFrames;
    EXPECT_NEAR(out[0], frame / 4800.0f * kCentre, 1e-5f);
}

TEST_F(AudioChannelTest, PauseHoldsThePlacePositionUntilUnpaused)
{
    FMOD::Channel* channel = Play(Ramp(4800));
    Render(200);
    ASSERT_EQ(channel->setPaused(true), FMOD_OK);
    EXPECT_TRUE(AllNear(Render(300), 0, 0.0f));
    bool paused = false;
    EXPECT_EQ(channel->getPaused(&paused), FMOD_OK);
    EXPECT_TRUE(paused);
    bool playing = false;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_OK);
    EXPECT_TRUE(playing) << "a paused channel is still playing";

    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    const auto out = Render(2);
    // Frames 0 to 199 went out before the pause and the 300 silent ones used none, so the next two
    // are 200 and 201; out[2] is the left sample of the second.
    EXPECT_NEAR(out[0], 200.0f / 4800.0f * kCentre, 1e-6f);
    EXPECT_NEAR(out[2], 201.0f / 4800.0f * kCentre, 1e-6f);
}

TEST_F(AudioChannelTest, StoppedAndFinishedChannelsIgnoreEveryCall)
{
    FMOD::Sound* sound = Constant(0.5f, kRate, kRate, FMOD_LOOP_NORMAL);
    FMOD::Channel* stopped = Play(sound);
    ASSERT_EQ(stopped->stop(), FMOD_OK);
    EXPECT_TRUE(AllNear(Render(100), 0, 0.0f));

    // The slot is reused at once; the old handle must not reach the new channel.
    FMOD::Channel* fresh = Play(sound);
    EXPECT_NE(fresh, stopped);
    EXPECT_EQ(stopped->setVolume(0.0f), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(stopped->setPaused(true), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(stopped->setMute(true), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(stopped->setPitch(2.0f), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(stopped->stop(), FMOD_ERR_INVALID_HANDLE);
    EXPECT_TRUE(AllNear(Render(100), 0, 0.5f * kCentre));

    // The starting values are markers: a call on a stale handle must return the error and leave
    // the output variable alone.
    bool flag = true;
    float value = 7.0f;
    int count = 7;
    FMOD_MODE mode = 7;
    FMOD_VECTOR position{7.0f, 7.0f, 7.0f};
    EXPECT_EQ(stopped->isPlaying(&flag), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(stopped->getPaused(&flag), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(stopped->getMute(&flag), FMOD_ERR_INVALID_HANDLE);
    EXPECT_TRUE(flag);
    EXPECT_EQ(stopped->getVolume(&value), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(stopped->getFrequency(&value), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(value, 7.0f);
    EXPECT_EQ(stopped->getLoopCount(&count), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(stopped->getMode(&mode), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(mode, 7u);
    EXPECT_EQ(stopped->get3DAttributes(&position, nullptr), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(position.x, 7.0f);
}

TEST_F(AudioChannelTest, OneShotSoundEndsAfterItsLastFrame)
{
    FMOD::Channel* channel = Play(Constant(0.5f, 1000));
    const auto out = Render(1500);
    // 1000 of the 1500 frames sound. The left sample of the last one, frame 999, is at index 1998
    // and still at full level, so the end is not faded.
    EXPECT_EQ(NonZeroFrames(out), 1000);
    EXPECT_NEAR(out[2 * 999], 0.5f * kCentre, 1e-6f);
    bool playing = false;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(channel->setPaused(false), FMOD_ERR_INVALID_HANDLE);
    EXPECT_FALSE(playing);
}

TEST_F(AudioChannelTest, LoopCountCountsOnlyInLoopNormalMode)
{
    struct Case
    {
        FMOD_MODE mode;
        int loopCount;
        int plays; // of a 480-frame sound within 8 lengths
    };
    // A count of n means n repeats after the first pass, so 2 gives 3 plays, and -1 repeats
    // without end, filling the 8 lengths. Outside FMOD_LOOP_NORMAL the count has no effect: 3
    // still gives 1.
    for (const Case c : {Case{FMOD_LOOP_NORMAL, -1, 8}, Case{FMOD_LOOP_NORMAL, 0, 1}, Case{FMOD_LOOP_NORMAL, 2, 3},
                         Case{FMOD_LOOP_OFF, 3, 1}, Case{FMOD_DEFAULT, -1, 1}, Case{FMOD_LOOP_OFF, -1, 1}})
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " loop count " << c.loopCount);
        FMOD::Channel* channel = Play(Constant(0.5f, 480), nullptr, true);
        ASSERT_EQ(channel->setMode(c.mode), FMOD_OK);
        ASSERT_EQ(channel->setLoopCount(c.loopCount), FMOD_OK);
        ASSERT_EQ(channel->setPaused(false), FMOD_OK);
        EXPECT_EQ(NonZeroFrames(Render(8 * 480)), c.plays * 480);
        channel->stop();
    }
}

TEST_F(AudioChannelTest, LoopModeCanBeSetOnTheSound)
{
    FMOD::Sound* sound = Constant(0.5f, 480);
    ASSERT_EQ(sound->setMode(FMOD_LOOP_NORMAL), FMOD_OK);
    FMOD::Channel* channel = Play(sound);
    int count = 0;
    EXPECT_EQ(channel->getLoopCount(&count), FMOD_OK);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(NonZeroFrames(Render(4 * 480)), 4 * 480);

    // Switching the loop off lets the current pass finish.
    ASSERT_EQ(channel->setMode(FMOD_LOOP_OFF), FMOD_OK);
    // After four whole lengths the channel stands at the start of a pass, so one more pass of 480
    // frames is heard, then silence.
    EXPECT_EQ(NonZeroFrames(Render(4 * 480)), 480);
}

TEST_F(AudioChannelTest, FrequencyAndPitchSetTheTone)
{
    struct Case
    {
        int fileRate;
        float frequency; // 0: leave the native rate
        float pitch;
        float groupPitch;
        double expectedHz;
    };
    FMOD::ChannelGroup* sfx = Group("sfx");
    // The expected tone is 1000 Hz times frequency over file rate, times both pitches. A 22050 Hz
    // file set to 44100 plays twice as fast, at 2000 Hz; 96000 with a pitch of 0.5 cancels out to
    // 1000.
    for (const Case c : {Case{kRate, 0, 1, 1, 1000}, Case{kRate, 24000, 1, 1, 500}, Case{kRate, 0, 0.5f, 1, 500},
                         Case{kRate, 0, 2, 1, 2000}, Case{kRate, 96000, 0.5f, 1, 1000}, Case{kRate, 0, 1, 0.5f, 500},
                         Case{22050, 0, 1, 1, 1000}, Case{22050, 44100, 1, 1, 2000}})
    {
        SCOPED_TRACE(testing::Message() << "file " << c.fileRate << " Hz, frequency " << c.frequency << ", pitch "
                                        << c.pitch << ", group pitch " << c.groupPitch);
        // One second holds 1000 whole cycles, so the loop joins without a jump that could add
        // crossings.
        FMOD::Channel* channel = Play(Sine(1000.0, c.fileRate, c.fileRate, FMOD_LOOP_NORMAL), sfx, true);
        float native = 0.0f;
        ASSERT_EQ(channel->getFrequency(&native), FMOD_OK);
        EXPECT_EQ(native, float(c.fileRate));
        if (c.frequency > 0.0f)
        {
            ASSERT_EQ(channel->setFrequency(c.frequency), FMOD_OK);
        }
        ASSERT_EQ(channel->setPitch(c.pitch), FMOD_OK);
        ASSERT_EQ(sfx->setPitch(c.groupPitch), FMOD_OK);
        ASSERT_EQ(channel->setPaused(false), FMOD_OK);
        // Two crossings per cycle over half a second.
        EXPECT_NEAR(ZeroCrossings(Side(Render(kRate / 2), 0)), c.expectedHz, 2.0);
        channel->stop();
    }
}

TEST_F(AudioChannelTest, PanIsConstantPowerAndGroupPanAdds)
{
    struct Case
    {
        float pan;
        float groupPan;
        float left;
        float right;
    };
    FMOD::ChannelGroup* sfx = Group("sfx");
    FMOD::Sound* sound = Constant(1.0f, kRate, kRate, FMOD_LOOP_NORMAL);
    // Pan and group pan are added and held to -1..1, so 5 acts as 1, and 0.5 with 0.5 is hard
    // right. The angle is (1 + pan) * pi / 4, with its cosine for the left and its sine for the
    // right: 0.3 gives about 0.52 and 0.85, whose squares add up to 1.
    for (const Case c : {Case{-1, 0, 1, 0}, Case{1, 0, 0, 1}, Case{0, 0, kCentre, kCentre}, Case{5, 0, 0, 1},
                         Case{0.3f, 0, std::cos(1.3f * 0.78539816f), std::sin(1.3f * 0.78539816f)},
                         Case{0.5f, 0.5f, 0, 1}, Case{0, -1, 1, 0}})
    {
        SCOPED_TRACE(testing::Message() << "pan " << c.pan << " group pan " << c.groupPan);
        FMOD::Channel* channel = Play(sound, sfx, true);
        ASSERT_EQ(channel->setPan(c.pan), FMOD_OK);
        ASSERT_EQ(sfx->setPan(c.groupPan), FMOD_OK);
        ASSERT_EQ(channel->setPaused(false), FMOD_OK);
        const auto out = Render(100);
        EXPECT_TRUE(AllNear(out, 0, c.left));
        EXPECT_TRUE(AllNear(out, 1, c.right));
        channel->stop();
    }
}

TEST_F(AudioChannelTest, StereoFilesKeepTheirSidesAndBalance)
{
    const auto path = Path("stereo.flac");
    WriteSound(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, kRate, 2, kRate, [](int, int c) { return c == 0 ? 0.25f : -0.5f; });
    FMOD::Sound* sound = Load(path, FMOD_LOOP_NORMAL);
    FMOD::Channel* channel = Play(sound);
    auto out = Render(100);
    // Stereo sides come through at their full value, without the kCentre factor of a centred mono
    // sound.
    EXPECT_TRUE(AllNear(out, 0, 0.25f, 1e-4f));
    EXPECT_TRUE(AllNear(out, 1, -0.5f, 1e-4f));
    channel->setPan(1.0f);
    Settle();
    out = Render(100);
    EXPECT_TRUE(AllNear(out, 0, 0.0f, 1e-4f));
    // Full right silences the left side but does not move it across: the right stays at -0.5
    // instead of becoming -0.25.
    EXPECT_TRUE(AllNear(out, 1, -0.5f, 1e-4f));
}

TEST_F(AudioChannelTest, SetModeChangesOnlyTheCategoriesGiven)
{
    FMOD::Sound* sound = Constant(0.5f, 480);
    FMOD_MODE mode = 0;
    ASSERT_EQ(sound->getMode(&mode), FMOD_OK);
    EXPECT_EQ(mode, FMOD_LOOP_OFF | FMOD_2D | FMOD_3D_WORLDRELATIVE | FMOD_3D_INVERSEROLLOFF);

    ASSERT_EQ(sound->setMode(FMOD_LOOP_NORMAL), FMOD_OK);
    ASSERT_EQ(sound->setMode(FMOD_3D), FMOD_OK);
    ASSERT_EQ(sound->getMode(&mode), FMOD_OK);
    // The second call names only 3D, so the loop mode set by the first stays.
    EXPECT_EQ(mode, FMOD_LOOP_NORMAL | FMOD_3D | FMOD_3D_WORLDRELATIVE | FMOD_3D_INVERSEROLLOFF);

    FMOD::Channel* channel = Play(sound, nullptr, true);
    ASSERT_EQ(channel->getMode(&mode), FMOD_OK);
    EXPECT_EQ(mode, FMOD_LOOP_NORMAL | FMOD_3D | FMOD_3D_WORLDRELATIVE | FMOD_3D_INVERSEROLLOFF);
    ASSERT_EQ(channel->setMode(0x280010), FMOD_OK); // 3D, world-relative, linear roll-off
    ASSERT_EQ(channel->setMode(FMOD_2D), FMOD_OK);
    ASSERT_EQ(channel->setMode(FMOD_3D_HEADRELATIVE), FMOD_OK);
    ASSERT_EQ(channel->getMode(&mode), FMOD_OK);
    // The two later calls replaced one category each: 3D became 2D, world-relative became
    // head-relative. The linear roll-off of the first call stays, as neither later call named one,
    // and the loop mode came from the sound.
    EXPECT_EQ(mode, FMOD_LOOP_NORMAL | FMOD_2D | FMOD_3D_HEADRELATIVE | FMOD_3D_LINEARROLLOFF);

    // The channel's mode is its own: the sound keeps what it had.
    ASSERT_EQ(sound->getMode(&mode), FMOD_OK);
    EXPECT_EQ(mode, FMOD_LOOP_NORMAL | FMOD_3D | FMOD_3D_WORLDRELATIVE | FMOD_3D_INVERSEROLLOFF);
}

TEST_F(AudioChannelTest, BadValuesAreRefusedAndChangeNothing)
{
    FMOD::Channel* channel = Play(Constant(0.5f, 480), nullptr, true);
    EXPECT_EQ(channel->setPitch(-1.0f), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->setFrequency(-5.0f), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->setVolume(NAN), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->setLoopCount(-2), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->set3DMinMaxDistance(5.0f, 1.0f), FMOD_ERR_INVALID_PARAM);
    // A single infinite coordinate is enough to refuse the whole position.
    const FMOD_VECTOR bad{INFINITY, 0.0f, 0.0f};
    EXPECT_EQ(channel->set3DAttributes(&bad, nullptr, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->getVolume(nullptr), FMOD_ERR_INVALID_PARAM);

    // After the refusals the getters still give the starting values: pitch 1, the file's own rate,
    // and distances of 1 and 10000.
    float value = 0.0f;
    float other = 0.0f;
    channel->getPitch(&value);
    EXPECT_EQ(value, 1.0f);
    channel->getFrequency(&value);
    EXPECT_EQ(value, float(kRate));
    channel->get3DMinMaxDistance(&value, &other);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(other, 10000.0f);
}
}
}
