/*
 * Plays a short sound through SDL's output, once with a driver that opens and once with one that
 * does not, and expects the same playback from both. The environment variables are set before
 * Start, which creates the studio, fetches its low-level system and initialises it. TearDown
 * releases the studio after the test body.
 */
#include "Support/AudioFixture.h"

#include <chrono>
#include <thread>

namespace OrvaneTest
{
using namespace OrvaneEngine;

namespace
{
// SDL's dummy driver plays in real time, with no sound card.
class AudioOutputTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Start can fail before studio is set, and TearDown runs even then.
        if (studio != nullptr)
            studio->release();
    }

    void Start()
    {
        ASSERT_EQ(FMOD::Studio::System::create(&studio), FMOD_OK);
        ASSERT_EQ(studio->getLowLevelSystem(&system), FMOD_OK);
        ASSERT_EQ(studio->initialize(512, 0, 0, nullptr), FMOD_OK);
    }

    // A 50 ms one-shot ends by itself when a device pulls the mix.
    void ExpectPlaysInRealTime()
    {
        WriteSound(file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 1, kRate / 20, [](int, int) { return 0.1f; });
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(file.string().c_str(), 0, nullptr, &sound), FMOD_OK);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(sound, nullptr, false, &channel), FMOD_OK);
        float buffer[4];
        EXPECT_EQ(system->Render(buffer, 2), FMOD_ERR_UNSUPPORTED) << "a device renders by itself";
        bool playing = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The handle turns invalid once the sound has ended, which ends the loop; the deadline
        // keeps a stalled device from hanging the test.
        while (channel->isPlaying(&playing) == FMOD_OK && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE) << "the sound never ended";
    }

    FMOD::Studio::System* studio = nullptr;
    FMOD::System* system = nullptr;
    OrvaneTest::TempDirectory dir;
    // Built from dir, so it has to be declared after it: members are initialised in order of
    // declaration.
    std::filesystem::path file = dir.Path() / "tone.wav";
};

TEST_F(AudioOutputTest, SdlDeviceMixesOnItsOwnThread)
{
    ScopedEnv output("ORVANE_AUDIO_OUTPUT", "sdl");
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    testing::internal::CaptureStdout();
    Start();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ExpectPlaysInRealTime();
}

TEST_F(AudioOutputTest, FallsBackWithOneLineWhenNoDeviceOpens)
{
    ScopedEnv output("ORVANE_AUDIO_OUTPUT", "sdl");
    ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
    testing::internal::CaptureStdout();
    Start();
    const std::string printed = testing::internal::GetCapturedStdout();
    // One newline means the fallback printed a single line.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_NE(printed.find("dummy driver"), std::string::npos) << printed;
    ExpectPlaysInRealTime();
}
}
}
