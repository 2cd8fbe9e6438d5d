/*
 * Checks how sound files become Audio resources and what a source then plays from them. The first
 * tests set up the manager and the resources by hand, to show an Audio with no manager, with one
 * not yet started and with one running. The later ones use the AudioWorld fixture: a file is
 * written, loaded, looked up by its file name, played and rendered, and then the output or the
 * source's state is examined. Sounds are made on the manager's system, so that has to be started
 * before anything is loaded. A null sound marks a file that gave none, while its resource is still
 * listed.
 */
#include "System/General/AudioManager.h"
#include "System/Graphics/Audio.h"

#include "Support/AudioWorld.h"
#include "Support/ResourceFixtures.h"
#include "Support/ResourceHarness.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

using namespace OrvaneEngine;
using namespace OrvaneTest;

TEST(AudioResource, SoundsAreMadeOnTheManagersSystem)
{
    TempDirectory dir;
    WriteWav(dir.Path() / "Sounds" / "step.wav", 4800, 48000);
    // Begins like a WAV file but holds nothing to decode, so loading gets as far as the decoder
    // and fails there.
    WriteBytes(dir.Path() / "Sounds" / "noise.wav", "RIFF but no sound in it");
    AudioManager audio;
    EXPECT_EQ(audio.GetSystem(), nullptr) << "no system before start-up";
    audio.InitializeSystem();
    ASSERT_NE(audio.GetSystem(), nullptr);

    ResourceHarness harness;
    // Has to come before the loads, since an Audio made without a manager gets no sound.
    harness.manager.SetAudioManager(&audio);
    harness.manager.LoadAsync<Audio>((dir.Path() / "Sounds" / "step.wav").string());
    harness.manager.LoadAsync<Audio>((dir.Path() / "Sounds" / "noise.wav").string());
    // The loads are asynchronous; the resources are looked up only after this has succeeded.
    ASSERT_TRUE(harness.SyncAll());
    Audio* step = harness.manager.GetResource<Audio>("step.wav");
    ASSERT_NE(step, nullptr);
    EXPECT_NE(step->GetSound(), nullptr);
    Audio* noise = harness.manager.GetResource<Audio>("noise.wav");
    ASSERT_NE(noise, nullptr) << "a sound that does not decode is still listed";
    EXPECT_EQ(noise->GetSound(), nullptr);

    // There is no file of this name: Load on an existing resource changes the name and decodes
    // nothing.
    step->Load("renamed.wav");
    EXPECT_EQ(step->GetName(), "renamed.wav");
    EXPECT_NE(step->GetSound(), nullptr) << "renaming keeps the sound";
    step->Unload();
    EXPECT_EQ(step->GetSound(), nullptr);
    // A second Unload, with the sound already gone, has to be harmless.
    step->Unload();

    // By now neither resource holds a sound, so none outlives the system it was made on.
    audio.TerminateSystem();
    EXPECT_EQ(audio.GetSystem(), nullptr);
}

TEST(AudioResource, WithoutAManagerOrSystemThereIsNoSound)
{
    TempDirectory dir;
    WriteWav(dir.Path() / "a.wav", 480, 48000);
    // The file itself is good, so the missing sound can only come from the missing manager, and
    // below from a manager without a system.
    const Audio alone((dir.Path() / "a.wav").string(), nullptr);
    EXPECT_EQ(alone.GetSound(), nullptr);
    EXPECT_EQ(alone.GetName(), "a.wav");
    AudioManager notStarted;
    const Audio early((dir.Path() / "a.wav").c_str(), &notStarted);
    EXPECT_EQ(early.GetSound(), nullptr);
}

namespace
{
using AudioResourceWorld = AudioWorldFixture;

// Frames of output a started source plays before its channel ends, to the next 100.
int PlayedFrames(AudioWorld& world, AudioSource& source)
{
    int frames = 0;
    // The limit ends the loop for a source that never stops; the length check of the caller then
    // fails instead of the test hanging.
    while (source.IsPlaying() && frames < 10 * kRate)
    {
        world.Render(100);
        frames += 100;
    }
    return frames;
}
}

TEST(AudioResource, NamesAreTheFilePartOfThePath)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    // A backslash wins over a slash: the name starts after the last backslash, and slashes count
    // only if there is none. So "a/b\c.wav" gives "c.wav", but "a\b/c.wav" keeps "b/c.wav".
    for (const Case c : {Case{"Assets\\sound\\step.wav", "step.wav"}, Case{"Assets/sound/step.ogg", "step.ogg"},
                         Case{"step.flac", "step.flac"}, Case{"a/b\\c.wav", "c.wav"}, Case{"a\\b/c.wav", "b/c.wav"},
                         Case{"", ""}})
    {
        // The constructors for a C string and for a std::string must cut the path alike.
        EXPECT_EQ(Audio(c.path, nullptr).GetName(), c.name) << c.path;
        EXPECT_EQ(Audio(std::string(c.path), nullptr).GetName(), c.name) << c.path;
    }
    Audio empty;
    EXPECT_EQ(empty.GetName(), "");
    EXPECT_EQ(empty.GetSound(), nullptr);
    EXPECT_EQ(empty.GetReferenceCount(), 0);
    empty.Load("Assets\\sound\\renamed.wav");
    EXPECT_EQ(empty.GetName(), "Assets\\sound\\renamed.wav") << "Load takes the whole path";
    empty.Unload();
}

// Every format libsndfile writes here plays for its own length at its own pitch.
TEST_F(AudioResourceWorld, EveryWrittenFormatPlaysForItsLength)
{
    struct Case
    {
        const char* file;
        int format;
        int tolerance; // output frames: lossy codecs pad and trim a little
    };
    const Case cases[] = {
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 100},   {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 100},
        {"tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 100},  {"tone.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, 100},
        {"tone.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 100},    {"tone.w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, 100},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 100},  {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 600},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1300},
    };
    constexpr int kFileRate = 44100;
    // Half a second of sound, which has to last kRate / 2 output frames whatever the file's own
    // rate is.
    constexpr int kFrames = kFileRate / 2;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Load({WriteSine(c.file, 441.0, kFrames, kFileRate, c.format)});
        Audio* sound = Sound(c.file);
        ASSERT_NE(sound, nullptr);
        ASSERT_NE(sound->GetSound(), nullptr);
        AudioSource* source = Playing(c.file);
        Render(kRate / 8); // past the codec's start-up
        // A sine crosses zero twice a period, so 441 Hz gives 882 crossings a second and about 220
        // in this quarter. A sound played at the wrong rate would miss that.
        EXPECT_NEAR(ZeroCrossings(Side(Render(kRate / 4), 0)), 441 / 2, 3);
        // Adds the eighth and the quarter of a second already rendered to what is still to come,
        // about another eighth, for half a second in all.
        EXPECT_NEAR(kRate / 8 + kRate / 4 + PlayedFrames(*this, *source), kRate / 2, c.tolerance);
    }
}

// A file that is missing, empty, cut short or not a sound libsndfile reads: one line names
// the file and the reason, the resource is there without a sound, and playing it starts
// nothing.
TEST_F(AudioResourceWorld, BadFilesGiveOneLineAndASilentResource)
{
    struct Case
    {
        const char* file;
        std::function<void(const std::string&)> make;
        const char* reason; // empty: libsndfile's own
    };
    // The content is captured by value, because the returned function runs long after this
    // parameter is gone.
    auto bytes = [](std::string content) {
        return [content](const std::string& path) { WriteBytes(path, content); };
    };
    auto module = [](const std::string& path) {
        // The four-byte tag at offset 1080 ends the 1084 bytes exactly, so the file has a module's
        // signature and no data after it.
        std::string mod(1084, '\0');
        mod.replace(1080, 4, "M.K.");
        WriteBytes(path, mod);
    };
    // A whole WAV file cut after so many bytes (its header takes 44).
    auto cutAfter = [&](std::uintmax_t size) {
        // Takes size by value for the same reason. The whole file is written again for each cut,
        // and the copy goes to the case's own name, as copy_file fails on a target that exists.
        return [this, size](const std::string& path) {
            WriteSine("whole.wav", 441.0, 4800, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
            std::filesystem::copy_file(PathOf("whole.wav"), path);
            std::filesystem::resize_file(path, size);
        };
    };
    // The three cuts fail at different points: 1044 bytes keep part of the samples, 44 keep the
    // header alone, and 20 break the header itself. The MIDI bytes contain zeros, so their length
    // of 26 is given; otherwise the string would end at the first zero.
    const Case cases[] = {
        {"missing.wav", [](const std::string&) {}, "file not found"},
        {"empty.wav", bytes(""), "the file is empty"},
        {"cut.wav", cutAfter(44 + 1000), "the file is truncated"},
        {"header.wav", cutAfter(44), "the file holds no samples"},
        {"half-header.wav", cutAfter(20), ""},
        {"noise.ogg", bytes("OggS but nothing after it"), ""},
        {"song.mod", module, ""},
        {"song.mid", bytes(std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x04\0\xff\x2f\0", 26)), ""},
        {"folder.wav", [](const std::string& path) { std::filesystem::create_directory(path); }, "it is a folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        c.make(PathOf(c.file));
        // Captures the load alone, so the count of one line is not disturbed by making the file or
        // by playing it.
        testing::internal::CaptureStderr();
        Load({PathOf(c.file)});
        const std::string text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        // The file in quotes, then the reason: ours, or in libsndfile's words.
        const std::string named = "\"" + PathOf(c.file) + "\": ";
        const std::size_t at = text.find(named);
        ASSERT_NE(at, std::string::npos) << text;
        // The reason runs from behind the quoted path to the end of the text, less one character
        // for the closing line end.
        const std::string reason = text.substr(at + named.size(), text.size() - at - named.size() - 1);
        EXPECT_GT(reason.size(), 5u) << text;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << text;
        Audio* sound = Sound(c.file);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->GetSound(), nullptr);
        // The source does take the resource, but gets no channel, and nothing is left pending that
        // could start later.
        AudioSource* source = Playing(c.file);
        EXPECT_EQ(source->GetAudio(), sound);
        EXPECT_EQ(source->GetChannel(), nullptr);
        EXPECT_FALSE(source->IsPlaying());
        EXPECT_EQ(source->GetPendingCount(), 0u);
    }
    // Exactly zero, not merely quiet: after all the cases nothing reaches the output.
    EXPECT_EQ(MaxAbs(Render(100)), 0.0f);
}
