/*
 * Lets audio tests run without a sound device and check the mixed samples as numbers. A test
 * writes a generated wave file into a temporary folder, loads and plays it through the started
 * system, then pulls frames with Render. The free functions at the end reduce those interleaved
 * stereo frames to levels, crossings or a pass/fail result. Gain changes glide, so a test that
 * wants a steady level calls Settle before the block it measures.
 */
#pragma once

#include "Platform/Audio/Fmod.h"
#include "Platform/Audio/Mixer.h"

#include "Support/ScopedEnv.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

// A sound system on the null output and the sound files and measures its tests use.
namespace OrvaneTest
{
constexpr int kRate = OrvaneEngine::SoundLayer::kOutputRate;
// This is 1/sqrt(2), so the two sides together keep the power of the source: 0.5 + 0.5 = 1. A
// constant level of 0.5 is then heard as about 0.354 on each side.
constexpr float kCentre = 0.70710678f; // each side of a centred mono sound

// Writes a sound file whose sample (frame, channel) is `sample(frame, channel)`.
inline void WriteSound(const std::filesystem::path& path, int format, int rate, int channels, int frames,
                       const std::function<float(int, int)>& sample)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.string().c_str(), SFM_WRITE, &info);
    // A failed ASSERT returns from this helper only; the calling test carries on with its failure
    // recorded.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> data(std::size_t(frames) * std::size_t(channels));
    // Samples are interleaved by frame: in a stereo file, frame 3 of channel 1 lands at index 3 *
    // 2 + 1 = 7.
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            data[std::size_t(f * channels + c)] = sample(f, c);
    // The count is in frames, not in single samples.
    ASSERT_EQ(sf_writef_float(file, data.data(), frames), frames);
    // Closing completes the file, so it must happen before anything loads it.
    sf_close(file);
}

// A started sound system on the null output, and sound files made on demand.
class AudioFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be in place before the system is created and initialised; it goes out of scope
        // when SetUp ends.
        ScopedEnv output("ORVANE_AUDIO_OUTPUT", "null");
        ASSERT_EQ(OrvaneEngine::FMOD::Studio::System::create(&studio, 0x10906), OrvaneEngine::FMOD_OK);
        ASSERT_EQ(studio->getLowLevelSystem(&system), OrvaneEngine::FMOD_OK);
        ASSERT_EQ(studio->initialize(512, OrvaneEngine::FMOD_STUDIO_INIT_NORMAL, OrvaneEngine::FMOD_INIT_NORMAL, nullptr), OrvaneEngine::FMOD_OK);
        ASSERT_EQ(system->set3DSettings(1.0f, 1.0f, 1.0f), OrvaneEngine::FMOD_OK);
        ASSERT_EQ(system->getMasterChannelGroup(&master), OrvaneEngine::FMOD_OK);
    }

    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so the sound files outlast the system
        // that may be reading them.
        studio->release();
    }

    std::filesystem::path Path(const std::string& name) const { return dir_.Path() / name; }

    OrvaneEngine::FMOD::Sound* Load(const std::filesystem::path& path, OrvaneEngine::FMOD_MODE mode = OrvaneEngine::FMOD_DEFAULT)
    {
        OrvaneEngine::FMOD::Sound* sound = nullptr;
        // EXPECT is used because ASSERT cannot return from a function with a result. The failure
        // is recorded and the caller gets whatever the pointer holds.
        EXPECT_EQ(system->createSound(path.string().c_str(), mode, nullptr, &sound), OrvaneEngine::FMOD_OK);
        return sound;
    }

    // A mono sound holding `level` in every frame.
    OrvaneEngine::FMOD::Sound* Constant(float level, int frames, int rate = kRate, OrvaneEngine::FMOD_MODE mode = OrvaneEngine::FMOD_DEFAULT)
    {
        // The counter is shared by all the sound makers and only goes up, so no two sounds of a
        // test share a file: constant0.wav, then sine1.wav.
        const auto path = Path("constant" + std::to_string(counter_++) + ".wav");
        WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, frames, [&](int, int) { return level; });
        return Load(path, mode);
    }

    // A mono sine of `hz` and amplitude 0.5 lasting `frames`.
    OrvaneEngine::FMOD::Sound* Sine(double hz, int frames, int rate = kRate, OrvaneEngine::FMOD_MODE mode = OrvaneEngine::FMOD_DEFAULT)
    {
        // With hz 100 and rate 400, the first four frames hold 0, 0.5, 0 and -0.5.
        const auto path = Path("sine" + std::to_string(counter_++) + ".wav");
        WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, 1, frames,
                   [&](int f, int) { return float(0.5 * std::sin(2.0 * std::numbers::pi * hz * f / rate)); });
        return Load(path, mode);
    }

    // A mono ramp: frame f holds f / frames, so the output shows the play position.
    OrvaneEngine::FMOD::Sound* Ramp(int frames)
    {
        // With 100 frames, frame 25 holds 0.25 and the last holds 0.99, so the ramp never reaches
        // 1. A position read from one output side must first be divided by that side's gain.
        const auto path = Path("ramp" + std::to_string(counter_++) + ".wav");
        WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 1, frames,
                   [&](int f, int) { return float(f) / float(frames); });
        return Load(path);
    }

    OrvaneEngine::FMOD::ChannelGroup* Group(const char* name)
    {
        OrvaneEngine::FMOD::ChannelGroup* group = nullptr;
        EXPECT_EQ(system->createChannelGroup(name, &group), OrvaneEngine::FMOD_OK);
        return group;
    }

    // Pass paused as true to set up the returned channel before it is heard.
    OrvaneEngine::FMOD::Channel* Play(OrvaneEngine::FMOD::Sound* sound, OrvaneEngine::FMOD::ChannelGroup* group = nullptr, bool paused = false)
    {
        OrvaneEngine::FMOD::Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(sound, group, paused, &channel), OrvaneEngine::FMOD_OK);
        return channel;
    }

    // Renders `frames` interleaved stereo frames.
    std::vector<float> Render(int frames)
    {
        // The fill value lies far outside the audio range, so samples the mixer failed to write
        // stand out.
        std::vector<float> out(std::size_t(frames) * 2, -99.0f);
        EXPECT_EQ(system->Render(out.data(), frames), OrvaneEngine::FMOD_OK);
        return out;
    }

    // Renders past any gain glide so the next block shows settled levels.
    void Settle() { Render(OrvaneEngine::SoundLayer::kRampFrames * 2); }

    // Only this one is released; the two pointers below are obtained through it and must not be
    // used after TearDown.
    OrvaneEngine::FMOD::Studio::System* studio = nullptr;
    OrvaneEngine::FMOD::System* system = nullptr;
    OrvaneEngine::FMOD::ChannelGroup* master = nullptr;

private:
    TempDirectory dir_;
    int counter_ = 0;
};

// Picks every second sample starting at the side's index: {1, 2, 3, 4} gives {1, 3} for side 0 and
// {2, 4} for side 1.
inline std::vector<float> Side(const std::vector<float>& stereo, int side)
{
    std::vector<float> out;
    for (std::size_t i = std::size_t(side); i < stereo.size(); i += 2)
        out.push_back(stereo[i]);
    return out;
}

inline float MaxAbs(const std::vector<float>& v)
{
    float m = 0.0f;
    for (float x : v)
        m = std::max(m, std::fabs(x));
    return m;
}

// Sums in double to limit rounding over long blocks, and returns 0 for an empty one instead of
// dividing by zero. A sine of amplitude 0.5 measures about 0.354.
inline double Rms(const std::vector<float>& v)
{
    double sum = 0.0;
    for (float x : v)
        sum += double(x) * x;
    return v.empty() ? 0.0 : std::sqrt(sum / double(v.size()));
}

// Zero counts as positive, so {-1, 0, 1} has one crossing and {1, 0, 1} none. A sine crosses twice
// per cycle, so 440 Hz over one second gives about 880.
inline int ZeroCrossings(const std::vector<float>& v)
{
    int n = 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        if ((v[i - 1] < 0.0f) != (v[i] < 0.0f))
            ++n;
    return n;
}

// A frame counts once when either side is non-zero.
inline int NonZeroFrames(const std::vector<float>& stereo)
{
    int n = 0;
    for (std::size_t i = 0; i + 1 < stereo.size(); i += 2)
        if (stereo[i] != 0.0f || stereo[i + 1] != 0.0f)
            ++n;
    return n;
}

// Every sample of one side equals `level`.
inline testing::AssertionResult AllNear(const std::vector<float>& stereo, int side, float level, float tolerance = 1e-5f)
{
    // Stops at the first sample out of tolerance and names its frame. An empty block passes.
    for (std::size_t i = std::size_t(side); i < stereo.size(); i += 2)
        if (std::fabs(stereo[i] - level) > tolerance)
            return testing::AssertionFailure() << "frame " << i / 2 << " side " << side << " is " << stereo[i]
                                               << ", expected " << level;
    return testing::AssertionSuccess();
}
}
