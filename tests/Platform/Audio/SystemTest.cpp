/*
 * Checks handles, limits and error codes of the audio system from start to shut-down. Sounds are
 * created, played on channels and rendered in blocks, and the tests look at both the returned
 * codes and the mixed samples. Rendering is what moves playback on, so a one-shot's channel comes
 * free through Render. Stopping a channel, releasing a sound or releasing the system makes the
 * handles that depend on it answer with an error, and several tests check that a failed call
 * leaves its output argument alone.
 */
#include "Support/AudioFixture.h"

#include <fstream>
#include <set>

namespace OrvaneTest
{
using namespace OrvaneEngine;

namespace
{
using AudioSystemTest = AudioFixture;

TEST_F(AudioSystemTest, PlaysAtMost512ChannelsAndReusesFinishedOnes)
{
    FMOD::Sound* looping = Constant(0.001f, 480, kRate, FMOD_LOOP_NORMAL);
    FMOD::Sound* shortSound = Constant(0.001f, 10);
    std::set<FMOD::Channel*> channels;
    for (int i = 0; i < 511; ++i)
        channels.insert(Play(looping));
    FMOD::Channel* oneShot = Play(shortSound);
    channels.insert(oneShot);
    // The set drops duplicates, so a size of 512 shows that each play got a channel of its own.
    EXPECT_EQ(channels.size(), 512u);

    // A made-up non-null value that is compared but never used as a channel: it shows that a
    // refused play doesn't write to its output.
    FMOD::Channel* untouched = reinterpret_cast<FMOD::Channel*>(&channels);
    FMOD::Channel* channel = untouched;
    EXPECT_EQ(system->playSound(looping, nullptr, false, &channel), FMOD_ERR_CHANNEL_ALLOC);
    EXPECT_EQ(channel, untouched);

    // The one-shot ends inside the next block; its channel is free again.
    Render(100);
    // Just one channel came free, so the first play succeeds and the second is refused. A stop
    // further down makes room at once, with no render in between.
    EXPECT_EQ(system->playSound(looping, nullptr, false, &channel), FMOD_OK);
    EXPECT_EQ(system->playSound(looping, nullptr, false, &channel), FMOD_ERR_CHANNEL_ALLOC);
    (*channels.begin())->stop();
    EXPECT_EQ(system->playSound(looping, nullptr, false, &channel), FMOD_OK);
    // All 512 channels loop by now, so the levels add up to 512 * 0.001 = 0.512 before the centre
    // factor.
    EXPECT_TRUE(AllNear(Render(10), 0, 512 * 0.001f * kCentre, 1e-4f));
}

TEST_F(AudioSystemTest, ReleasingAPlayingSoundStopsItsChannels)
{
    FMOD::Sound* released = Sine(440.0, kRate, kRate, FMOD_LOOP_NORMAL);
    FMOD::Sound* kept = Constant(0.25f, kRate, kRate, FMOD_LOOP_NORMAL);
    FMOD::Channel* a = Play(released);
    // Paused, to show that a channel that isn't sounding loses its handle along with its sound.
    FMOD::Channel* b = Play(released, nullptr, true);
    FMOD::Channel* other = Play(kept);
    Render(1000);

    ASSERT_EQ(released->release(), FMOD_OK);
    bool playing = false;
    EXPECT_EQ(a->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(b->setPaused(false), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(other->isPlaying(&playing), FMOD_OK);
    // Any remainder of the sine would make these samples swing; a flat 0.25 means only the kept
    // sound is left in the mix.
    EXPECT_TRUE(AllNear(Render(1000), 0, 0.25f * kCentre));

    // Starts from a known non-null handle, so the refused play can be seen to leave it unchanged.
    // The rate of -1 further down serves the same end for getDefaults.
    FMOD::Channel* channel = a;
    EXPECT_EQ(system->playSound(released, nullptr, false, &channel), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(channel, a);
    EXPECT_EQ(released->release(), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(released->setMode(FMOD_3D), FMOD_ERR_INVALID_HANDLE);
    float rate = -1.0f;
    EXPECT_EQ(released->getDefaults(&rate), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(rate, -1.0f);
}

TEST_F(AudioSystemTest, FailedCreationLeavesTheSoundNull)
{
    const auto garbage = Path("garbage.wav");
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // createSound opens the file.
    std::ofstream(garbage) << "not a sound at all";
    struct Case
    {
        std::string path;
        FMOD_RESULT result;
    };
    for (const Case& c : {Case{Path("missing.wav").string(), FMOD_ERR_FILE_NOTFOUND}, Case{garbage.string(), FMOD_ERR_FORMAT}})
    {
        // Non-null at first, so the null found afterwards must have been written by createSound.
        // This differs from playSound, which leaves its output as it was on failure.
        FMOD::Sound* sound = reinterpret_cast<FMOD::Sound*>(this);
        testing::internal::CaptureStderr();
        EXPECT_EQ(system->createSound(c.path.c_str(), 0, nullptr, &sound), c.result);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(sound, nullptr);
        EXPECT_NE(message.find(c.path), std::string::npos) << message;
        // One newline means one line of log for each failure, and that line has to name the path.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        FMOD::Channel* channel = nullptr;
        // The null sound from the failed creation can be passed on: playSound answers with an
        // error and gives no channel.
        EXPECT_EQ(system->playSound(sound, nullptr, false, &channel), FMOD_ERR_INVALID_HANDLE);
        EXPECT_EQ(channel, nullptr);
    }
}

TEST_F(AudioSystemTest, EnginePathsWithBackslashesLoad)
{
    const auto path = Path("backslash.wav");
    WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, kRate, 1, 100, [](int, int) { return 0.5f; });
    std::string enginePath = path.string();
    // Where '/' is the separator, the file opens only if createSound turns the backslashes back.
    std::replace(enginePath.begin(), enginePath.end(), '/', '\\');
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(system->createSound(enginePath.c_str(), 0, nullptr, &sound), FMOD_OK);
    EXPECT_NE(sound, nullptr);
}

TEST_F(AudioSystemTest, DecodesEveryFileFormat)
{
    struct Case
    {
        const char* name;
        int format;
    };
    // libsndfile here writes all four (MP3 through LAME).
    for (const Case c : {Case{"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}, Case{"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                         Case{"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                         Case{"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}})
    {
        SCOPED_TRACE(c.name);
        // The file has its own rate, which must come through as the sound's default and as the new
        // channel's frequency; the mixer then has to convert it to kRate.
        constexpr int kFileRate = 44100;
        const auto path = Path(c.name);
        WriteSound(path, c.format, kFileRate, 1, kFileRate,
                   [](int f, int) { return float(0.5 * std::sin(2.0 * std::numbers::pi * 441.0 * f / kFileRate)); });
        FMOD::Sound* sound = Load(path);
        ASSERT_NE(sound, nullptr);
        float native = 0.0f;
        EXPECT_EQ(sound->getDefaults(&native), FMOD_OK);
        EXPECT_EQ(native, float(kFileRate));
        FMOD::Channel* channel = Play(sound);
        float frequency = 0.0f;
        EXPECT_EQ(channel->getFrequency(&frequency), FMOD_OK);
        EXPECT_EQ(frequency, float(kFileRate));
        // Skip codec start-up delay; measure the middle half second.
        Render(kRate / 4);
        const auto middle = Side(Render(kRate / 2), 0);
        // Half a second of 441 Hz is 220.5 periods with two crossings each, so 441. Playing at the
        // wrong rate would shift this count, while the level check below would hardly notice.
        EXPECT_NEAR(ZeroCrossings(middle), 441, 3);
        // A sine of peak 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. The wide tolerance leaves
        // room for the lossy formats.
        EXPECT_NEAR(Rms(middle), 0.5 / std::sqrt(2.0) * kCentre, 0.02);
        channel->stop();
    }
}

TEST_F(AudioSystemTest, CallsAfterReleaseAreHarmless)
{
    // The shut-down order of the audio manager: every group, master included,
    // then the studio system, then the core system.
    FMOD::ChannelGroup* sfx = Group("sfx");
    FMOD::Sound* sound = Constant(0.5f, 480, kRate, FMOD_LOOP_NORMAL);
    FMOD::Channel* channel = Play(sound, sfx);
    EXPECT_EQ(sfx->release(), FMOD_OK);
    master->release();
    EXPECT_EQ(studio->release(), FMOD_OK);
    // Releasing the studio system has already taken the core system with it, so the second step of
    // the shut-down gets an error code and the caller must not count on FMOD_OK here.
    EXPECT_EQ(system->release(), FMOD_ERR_INVALID_HANDLE);

    // Sources and resources that outlive the system.
    EXPECT_EQ(channel->stop(), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(sound->release(), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(master->release(), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(studio->update(), FMOD_ERR_INVALID_HANDLE);
    // Ten stereo frames, two floats each.
    float buffer[20];
    EXPECT_EQ(system->Render(buffer, 10), FMOD_ERR_INVALID_HANDLE);
    FMOD::Sound* late = nullptr;
    EXPECT_EQ(system->createSound(Path("x.wav").string().c_str(), 0, nullptr, &late), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(studio->release(), FMOD_ERR_INVALID_HANDLE);
}

// A plain TEST without the fixture, because it creates and initializes the system itself.
TEST(AudioStudioSystem, StartsOnlyOnceWithTheRightVersion)
{
    ScopedEnv output("ORVANE_AUDIO_OUTPUT", "null");
    FMOD::Studio::System* studio = nullptr;
    // A version mismatch is refused before any object is made, so the pointer stays null.
    EXPECT_EQ(FMOD::Studio::System::create(&studio, 0x10905), FMOD_ERR_HEADER_MISMATCH);
    EXPECT_EQ(studio, nullptr);
    ASSERT_EQ(FMOD::Studio::System::create(&studio, 0x10906), FMOD_OK);
    FMOD::System* system = nullptr;
    ASSERT_EQ(studio->getLowLevelSystem(&system), FMOD_OK);

    FMOD::ChannelGroup* master = nullptr;
    // The core system can be fetched before initialize(), but its master group can't.
    EXPECT_EQ(system->getMasterChannelGroup(&master), FMOD_ERR_UNINITIALIZED);
    // One channel above the limit of 512. The refusal leaves the system uninitialized, so the
    // valid call after it still succeeds, and only a repeat of that one reports
    // FMOD_ERR_INITIALIZED.
    EXPECT_EQ(studio->initialize(513, 0, 0, nullptr), FMOD_ERR_INVALID_PARAM);
    ASSERT_EQ(studio->initialize(512, 0, 0, nullptr), FMOD_OK);
    EXPECT_EQ(studio->initialize(512, 0, 0, nullptr), FMOD_ERR_INITIALIZED);
    EXPECT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    EXPECT_EQ(studio->update(), FMOD_OK);
    EXPECT_EQ(studio->release(), FMOD_OK);
}
}
}
