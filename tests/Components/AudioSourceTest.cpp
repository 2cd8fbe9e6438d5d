#include "Support/AudioWorld.h"

#include "System/Event/ResourceEvents.h"

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <thread>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
using AudioSourceTest = AudioWorldFixture;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Silences the loaders' report lines for a test step.
struct QuietOutput
{
    std::stringstream text;
    std::streambuf* old = std::cout.rdbuf(text.rdbuf());
    ~QuietOutput() { std::cout.rdbuf(old); }
};

json Settings(unsigned mode = 0, const std::string& sound = "")
{
    return {{"Volume", 0.5},   {"Pitch", 1.0},       {"Frequency", 44100.0}, {"Pan", 0.0},
            {"LoopCount", -1}, {"MinArea", 1.0},     {"MaxArea", 100.0},     {"GroupTag", "sfx"},
            {"AudioName", sound}, {"Loop", true},    {"Mode", mode}};
}

json With(json record, const json& patch)
{
    record.merge_patch(patch);
    return record;
}

TEST_F(AudioSourceTest, ANewSourcePlaysNothingUntilAsked)
{
    AudioSource* source = Source();
    EXPECT_EQ(source->GetChannel(), nullptr);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(source->IsPaused());
    EXPECT_FALSE(source->IsMute());
    source->Stop().Unpause().TogglePause().ToggleMute();
    EXPECT_EQ(source->Serialize().dump(), (json{{"AudioName", ""}, {"Frequency", 44100.0}, {"GroupTag", "sfx"},
                                                {"Loop", true}, {"LoopCount", -1}, {"MaxArea", 100.0},
                                                {"MinArea", 1.0}, {"Mode", 0}, {"Pan", 0.0}, {"Pitch", 1.0},
                                                {"Volume", 1.0}})
                                              .dump());
    EXPECT_EQ(MaxAbs(Render(100)), 0.0f);
}

// Volume, pitch and pan are capped at 1 and stored so; a value that is not finite changes
// nothing, so a save never holds null.
TEST_F(AudioSourceTest, SettersCapAndRefuseValuesThatAreNotFinite)
{
    struct Case
    {
        const char* what;
        std::function<void(AudioSource&)> set;
        std::function<float(const AudioSource&)> get;
        float expected;
    };
    auto volume = [](const AudioSource& s) { return s.GetVolume(); };
    auto pitch = [](const AudioSource& s) { return s.GetPitch(); };
    auto pan = [](const AudioSource& s) { return s.GetPan(); };
    auto frequency = [](const AudioSource& s) { return s.GetFrequency(); };
    auto minArea = [](const AudioSource& s) { return s.GetMinArea(); };
    auto maxArea = [](const AudioSource& s) { return s.GetMaxArea(); };
    auto x = [](const AudioSource& s) { return s.GetPosition().x; };
    const Case cases[] = {
        {"volume 3", [](AudioSource& s) { s.SetVolume(3.0f); }, volume, 1.0f},
        {"volume 0.25", [](AudioSource& s) { s.SetVolume(0.25f); }, volume, 0.25f},
        {"volume NaN", [](AudioSource& s) { s.SetVolume(kNaN); }, volume, 1.0f},
        {"volume -inf", [](AudioSource& s) { s.SetVolume(-kInf); }, volume, 1.0f},
        {"pan 5", [](AudioSource& s) { s.SetPan(5.0f); }, pan, 1.0f},
        {"pan -0.5", [](AudioSource& s) { s.SetPan(-0.5f); }, pan, -0.5f},
        {"pan inf", [](AudioSource& s) { s.SetPan(kInf); }, pan, 0.0f},
        {"pitch 0.5", [](AudioSource& s) { s.SetPitch(0.5f); }, pitch, 0.5f},
        {"pitch 2", [](AudioSource& s) { s.SetPitch(2.0f); }, pitch, 1.0f},
        {"pitch NaN", [](AudioSource& s) { s.SetPitch(kNaN); }, pitch, 1.0f},
        {"frequency 22050", [](AudioSource& s) { s.SetFrequency(22050.0f); }, frequency, 22050.0f},
        {"frequency 96000", [](AudioSource& s) { s.SetFrequency(96000.0f); }, frequency, 96000.0f},
        {"frequency inf", [](AudioSource& s) { s.SetFrequency(kInf); }, frequency, 44100.0f},
        {"min area", [](AudioSource& s) { s.SetMinArea(5.0f); }, minArea, 5.0f},
        {"max area", [](AudioSource& s) { s.SetMaxArea(50.0f); }, maxArea, 50.0f},
        {"area NaN", [](AudioSource& s) { s.Set3DArea(kNaN, 5.0f); }, maxArea, 100.0f},
        {"min area inf", [](AudioSource& s) { s.SetMinArea(kInf); }, minArea, 1.0f},
        {"position", [](AudioSource& s) { s.SetPosition(Vec3(4, 5, 6)); }, x, 4.0f},
        {"position NaN", [](AudioSource& s) { s.SetPosition(Vec3(4, kNaN, 6)); }, x, 0.0f},
    };
    LoadConstant("tone.wav", 0.5f, kRate);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (bool playing : {false, true})
        {
            AudioSource* source = playing ? Playing("tone.wav") : Source();
            c.set(*source);
            EXPECT_EQ(c.get(*source), c.expected);
            EXPECT_EQ(source->Serialize().dump().find("null"), std::string::npos);
        }
    }
    AudioSource* source = Source();
    EXPECT_EQ(&source->SetPitch(0.5f).SetFrequency(1.0f).SetPan(0.0f).SetLoopCount(3).Set3DArea(1, 2), source);
    EXPECT_EQ(source->GetLoopCount(), 3);
}

// A loaded 2D sound starts unpaused on the source's group with the source's volume, loop
// count, pitch, frequency and pan.
TEST_F(AudioSourceTest, PlayStartsA2DSoundWithEverySetting)
{
    LoadConstant("tone.wav", 0.5f, kRate);
    AudioSource* source = Source();
    source->SetSound("tone.wav");
    source->SetGroupTag("bgm");
    source->SetVolume(0.5f);
    source->SetPan(1.0f);
    source->SetLoopCount(4);
    source->SetPitch(0.75f);
    source->PlayAudio();
    ASSERT_NE(source->GetChannel(), nullptr);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FALSE(source->IsPaused());
    int loops = 0;
    float pitch = 0.0f;
    float volume = 0.0f;
    source->GetChannel()->getLoopCount(&loops);
    source->GetChannel()->getPitch(&pitch);
    source->GetChannel()->getVolume(&volume);
    EXPECT_EQ(loops, 4);
    EXPECT_EQ(pitch, 0.75f);
    EXPECT_EQ(volume, 0.5f);
    EXPECT_NEAR(Heard(1), 0.25f, 1e-5f);
    EXPECT_NEAR(Heard(0), 0.0f, 1e-5f) << "panned right";
    audio.MuteGroup("bgm");
    EXPECT_EQ(Heard(1), 0.0f) << "on its group";

    // Pan left, mute and pause reach the channel.
    audio.UnmuteGroup("bgm");
    source->SetPan(-1.0f);
    EXPECT_NEAR(Heard(0), 0.25f, 1e-5f);
    EXPECT_NEAR(Heard(1), 0.0f, 1e-5f);
    source->ToggleMute();
    EXPECT_TRUE(source->IsMute());
    EXPECT_EQ(Heard(0), 0.0f);
    source->Unmute().TogglePause();
    EXPECT_TRUE(source->IsPaused());
    EXPECT_EQ(Heard(0), 0.0f);
    source->Unpause();
    EXPECT_NEAR(Heard(0), 0.25f, 1e-5f);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(source->IsPaused()) << "a stopped channel answers as none";
}

// The default frequency plays every file at its own pitch; 22050 is an octave down, on a
// 48 kHz file as on a 44.1 kHz one. Counted in zero crossings of a 441 Hz tone.
TEST_F(AudioSourceTest, FrequencyIsRelativeToTheFilesOwnRate)
{
    struct Case
    {
        int fileRate;
        float frequency;
        float pitch;
        int crossings; // in one second
    };
    const Case cases[] = {
        {44100, 44100.0f, 1.0f, 882}, {48000, 44100.0f, 1.0f, 882}, {22050, 44100.0f, 1.0f, 882},
        {44100, 22050.0f, 1.0f, 441}, {48000, 22050.0f, 1.0f, 441}, {48000, 44100.0f, 0.5f, 441},
        {44100, 88200.0f, 0.5f, 882},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.fileRate) + " Hz file at " + std::to_string(c.frequency));
        const std::string file = "tone" + std::to_string(c.fileRate) + ".wav";
        if (!Sound(file))
            Load({WriteSine(file, 441.0, c.fileRate * 3, c.fileRate)});
        for (bool afterStart : {false, true})
        {
            AudioSource* source = Source();
            source->SetSound(file);
            if (!afterStart)
                source->SetFrequency(c.frequency).SetPitch(c.pitch);
            source->PlayAudio();
            if (afterStart)
                source->SetFrequency(c.frequency).SetPitch(c.pitch);
            EXPECT_NEAR(ZeroCrossings(Side(Render(kRate), 0)), c.crossings, 3);
            source->Stop();
        }
    }
}

// Straight ahead of the listener at distance d: inverse roll-off min / (min + (d - min)),
// linear (max - d) / (max - min) when played at a position; both hold beyond max.
TEST_F(AudioSourceTest, RollOffFollowsTheInverseAndLinearCurves)
{
    LoadConstant("tone.wav", 0.5f, kRate);
    constexpr float kMin = 2.0f;
    constexpr float kMax = 50.0f;
    for (float d : {1.0f, 2.0f, 5.0f, 20.0f, 50.0f, 80.0f})
    {
        SCOPED_TRACE(d);
        const float clamped = std::clamp(d, kMin, kMax);
        AudioSource* source = Source(AudioSource::MODE_3D);
        source->SetSound("tone.wav");
        source->Set3DArea(kMin, kMax);
        source->SetPosition(Vec3(0, 0, d));
        source->PlayAudio();
        audio.Update(0.0f);
        EXPECT_NEAR(Heard(0), 0.5f * kCentre * kMin / (kMin + (clamped - kMin)), 1e-4f);
        source->PlayAudioAtPosition(Vec3(0, 0, d));
        audio.Update(0.0f);
        EXPECT_NEAR(Heard(1), 0.5f * kCentre * (kMax - clamped) / (kMax - kMin), 1e-4f);
        EXPECT_EQ(source->GetPosition().z, d) << "the stored position stays";
        source->Stop();
    }
}

// A sound that does not loop plays once; a source whose loop was set plays its loop count
// more times and then ends.
TEST_F(AudioSourceTest, LoopCountsAndTheEndOfAOneShot)
{
    LoadConstant("blip.wav", 0.5f, 1000);
    struct Case
    {
        const char* what;
        std::function<void(AudioSource&)> set;
        int frames;
    };
    const Case cases[] = {
        {"the sound's own mode", [](AudioSource&) {}, 1000},
        {"loop set off", [](AudioSource& s) { s.SetLoop(false); s.SetLoopCount(3); }, 1000},
        {"loop set, 2 more", [](AudioSource& s) { s.SetLoop(true); s.SetLoopCount(2); }, 3000},
        {"loop set, none more", [](AudioSource& s) { s.SetLoop(true); s.SetLoopCount(0); }, 1000},
        {"loop set, for ever", [](AudioSource& s) { s.SetLoop(true); }, 8000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioSource* source = Source();
        source->SetSound("blip.wav");
        c.set(*source);
        source->PlayAudio();
        EXPECT_EQ(NonZeroFrames(Render(8000)), c.frames);
        EXPECT_EQ(source->IsPlaying(), c.frames == 8000);
        source->Stop();
    }
}

// Loop and mode change the source's own channel: the shared sound, and every other source
// of it, keep theirs.
TEST_F(AudioSourceTest, LoopAndModeStayWithTheSource)
{
    LoadConstant("blip.wav", 0.25f, 1000);
    const FMOD::Sound* shared = Sound("blip.wav")->GetSound();
    AudioSource* looping = Source();
    looping->SetSound("blip.wav");
    looping->SetLoop(true);
    looping->PlayAudio();
    AudioSource* once = Source();
    once->SetSound("blip.wav");
    once->PlayAudio();
    looping->SetMode(AudioSource::MODE_3D);
    FMOD_MODE mode = 0;
    const_cast<FMOD::Sound*>(shared)->getMode(&mode);
    EXPECT_EQ(mode & (FMOD_LOOP_NORMAL | FMOD_3D), 0u) << "the sound keeps its loop and 2D";
    looping->GetChannel()->getMode(&mode);
    EXPECT_EQ(mode & (FMOD_LOOP_NORMAL | FMOD_3D), FMOD_LOOP_NORMAL | FMOD_3D);

    Render(3000);
    EXPECT_TRUE(looping->IsPlaying());
    EXPECT_FALSE(once->IsPlaying());
    // Later starts keep the choice; a source that never chose starts with the sound's mode.
    once->PlayAudio();
    looping->PlayAudio();
    Render(3000);
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_TRUE(looping->IsPlaying());
    looping->SetLoop(false);
    Render(1000);
    EXPECT_FALSE(looping->IsPlaying());
}

// Requests made before the sound has loaded are served on arrival as they would have been
// with the sound there: the source's settings, a 2D request heard, one channel in the end.
// What the read of the settings awaited plays in 3D and waits paused in 2D.
TEST_F(AudioSourceTest, AwaitedSoundsStartOnArrivalWithTheSourcesSettings)
{
    struct Case
    {
        const char* what;
        AudioSource::AudioMode mode;
        std::function<void(AudioSource&)> request;
        bool paused;
        float left, right; // the levels heard once the channel plays
    };
    // 0.5 at volume 0.5; 3D at (10, 0, 0) with min 5, max 20: 2D centre, 3D right.
    constexpr float kInverse = 0.25f * 5.0f / 10.0f;
    constexpr float kLinear = 0.25f * (20.0f - 10.0f) / 15.0f;
    const Case cases[] = {
        {"2D play", AudioSource::MODE_2D, [](AudioSource& s) { s.PlayAudio(); }, false, 0.25f * kCentre, 0.25f * kCentre},
        {"3D play", AudioSource::MODE_3D, [](AudioSource& s) { s.PlayAudio(); }, false, 0.0f, kInverse},
        {"3D play at a position", AudioSource::MODE_3D,
         [](AudioSource& s) { s.PlayAudioAtPosition(Vec3(-10, 0, 0)); }, false, kLinear, 0.0f},
        {"two plays", AudioSource::MODE_2D, [](AudioSource& s) { s.PlayAudio(); s.PlayAudio(); }, false,
         0.25f * kCentre, 0.25f * kCentre},
        {"2D read", AudioSource::MODE_2D, [](AudioSource& s) { s.Deserialize(With(Settings(0, s.GetAudioName()), {{"MinArea", 5.0}, {"MaxArea", 20.0}})); }, true,
         0.25f * kCentre, 0.25f * kCentre},
        {"3D read", AudioSource::MODE_3D, [](AudioSource& s) { s.Deserialize(With(Settings(1, s.GetAudioName()), {{"MinArea", 5.0}, {"MaxArea", 20.0}})); }, false,
         0.0f, kInverse},
        {"read, then play", AudioSource::MODE_2D,
         [](AudioSource& s) { s.Deserialize(With(Settings(0, s.GetAudioName()), {{"MinArea", 5.0}, {"MaxArea", 20.0}})); s.PlayAudio(); }, false, 0.25f * kCentre,
         0.25f * kCentre},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string file = "late" + std::to_string(n++) + ".wav";
        AudioSource* source = Source(c.mode);
        source->SetSound(file);
        source->SetVolume(0.5f);
        source->Set3DArea(5.0f, 20.0f);
        source->SetPosition(Vec3(10, 0, 0));
        c.request(*source);
        EXPECT_EQ(source->GetAudio(), nullptr);
        EXPECT_FALSE(source->IsPlaying());

        LoadConstant(file, 0.5f, kRate);
        Deliver();
        audio.Update(0.0f);
        EXPECT_EQ(source->GetAudio(), Sound(file));
        EXPECT_EQ(source->GetPendingCount(), 0u);
        EXPECT_TRUE(source->IsPlaying());
        EXPECT_EQ(source->IsPaused(), c.paused);
        source->Unpause();
        EXPECT_NEAR(Heard(0), c.left, 1e-4f);
        EXPECT_NEAR(Heard(1), c.right, 1e-4f);
        source->Stop();
        EXPECT_EQ(MaxAbs(Render(100)), 0.0f) << "no channel is left that the source cannot stop";
    }
}

TEST_F(AudioSourceTest, AGroupTagNotInTheTablePlaysOnNoGroup)
{
    LoadConstant("tone.wav", 0.5f, kRate);
    AudioSource* source = Source();
    source->SetSound("tone.wav");
    source->SetGroupTag("nowhere");
    source->PlayAudio();
    audio.MuteGroup("sfx");
    EXPECT_NEAR(Heard(0), 0.5f * kCentre, 1e-5f);
    audio.MuteGroup("master");
    EXPECT_EQ(Heard(0), 0.0f);
    EXPECT_EQ(audio.GetAudioGroup("nowhere"), nullptr);
}

// Before a sound is freed every source that holds it forgets it and keeps its name, so a
// later play waits for the sound to come again.
TEST_F(AudioSourceTest, UnloadedSoundsAreForgottenAndAwaitedAgain)
{
    WriteConstant("tone.wav", 0.5f, kRate);
    WriteConstant("other.wav", 0.25f, kRate);
    Load({PathOf("tone.wav"), PathOf("other.wav")});
    AudioSource* a = Playing("tone.wav");
    AudioSource* b = Playing("tone.wav", AudioSource::MODE_3D);
    AudioSource* other = Playing("other.wav");
    resources.events.QueueEvent<ResourceToUnloadEvent<Audio>>("tone.wav");
    resources.events.Update();
    EXPECT_EQ(Sound("tone.wav"), nullptr) << "freed";
    for (AudioSource* s : {a, b})
    {
        EXPECT_EQ(s->GetAudio(), nullptr);
        EXPECT_EQ(s->GetAudioName(), "tone.wav");
        EXPECT_FALSE(s->IsPlaying());
    }
    EXPECT_EQ(other->GetAudio(), Sound("other.wav"));
    EXPECT_NEAR(Heard(0), 0.25f * kCentre, 1e-5f);

    a->PlayAudio();
    EXPECT_EQ(a->GetPendingCount(), 1u);
    Load({PathOf("tone.wav")});
    Deliver();
    EXPECT_TRUE(a->IsPlaying());

    // Everything at once, while playing.
    resources.manager.UnloadAllResource();
    EXPECT_EQ(a->GetAudio(), nullptr);
    EXPECT_EQ(other->GetAudio(), nullptr);
    EXPECT_EQ(MaxAbs(Render(500)), 0.0f);
    other->PlayAudio();
    other->SetVolume(0.5f);
    EXPECT_FALSE(other->IsPlaying());
}

TEST_F(AudioSourceTest, SettingsRoundTripThroughTheLevelForm)
{
    LoadConstant("tone.wav", 0.5f, kRate);
    const json record = {{"Volume", 0.25},    {"Pitch", 0.5},       {"Frequency", 22050.0}, {"Pan", -0.5},
                         {"LoopCount", 3},    {"MinArea", 2.0},     {"MaxArea", 40.0},      {"GroupTag", "bgm"},
                         {"AudioName", "tone.wav"}, {"Loop", false}, {"Mode", 1}};
    AudioSource* source = Source();
    source->Deserialize(record);
    EXPECT_EQ(source->Serialize(), record);
    EXPECT_EQ(source->GetAudio(), Sound("tone.wav"));
    EXPECT_EQ(source->GetPendingCount(), 0u);

    // Stored as read, without the setters' caps.
    AudioSource* loud = Source();
    loud->Deserialize(With(record, {{"Volume", 3.0}, {"Pan", 4.0}, {"Mode", 2}}));
    EXPECT_EQ(loud->GetVolume(), 3.0f);
    EXPECT_EQ(loud->GetPan(), 4.0f);
    EXPECT_EQ(loud->Serialize()["Mode"], 2);
    // Mode 2 plays like 3D: from the right, heard on the right.
    loud->SetVolume(0.5f);
    loud->Set3DArea(1.0f, 100.0f);
    loud->SetPosition(Vec3(1, 0, 0));
    loud->SetFrequency(44100.0f);
    loud->PlayAudio();
    EXPECT_NEAR(Heard(1), 0.25f, 1e-4f);
    EXPECT_NEAR(Heard(0), 0.0f, 1e-4f);
}

// A key that is missing or of the wrong type ends the read with the document's error; the
// keys before it are kept. A record of only the pool's keys (the placeholder's) reads as a
// freshly added source and saves in full.
TEST_F(AudioSourceTest, ReadErrorsKeepEarlierKeysAndPlaceholdersReadAsFresh)
{
    const json full = With(Settings(1, "tone.wav"), {{"Volume", 0.25}, {"GroupTag", "bgm"}});
    struct Case
    {
        const char* what;
        json record;
        const char* message;
        float volume;
        std::string group;
    };
    json noMode = full;
    noMode.erase("Mode");
    json noVolume = full;
    noVolume.erase("Volume");
    const Case cases[] = {
        {"no Mode", noMode, "key 'Mode' not found", 0.25f, "bgm"},
        {"no Volume", noVolume, "key 'Volume' not found", 1.0f, "sfx"},
        {"Loop a string", With(full, {{"Loop", "yes"}}), "\"Loop\": type must be boolean", 0.25f, "bgm"},
        {"Pitch too big for a float", With(full, {{"Pitch", 1e300}}), "\"Pitch\"", 0.25f, "sfx"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AudioSource* source = Source();
        try
        {
            source->Deserialize(c.record);
            ADD_FAILURE() << "read without error";
        }
        catch (const json::exception& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(source->GetVolume(), c.volume);
        EXPECT_EQ(source->GetGroupTag(), c.group);
        EXPECT_EQ(source->Serialize().dump().find("null"), std::string::npos);
    }

    AudioSource* placeholder = Source();
    placeholder->Deserialize(full);
    placeholder->Deserialize({{"AttachedID", 0}, {"ID", 0}, {"Enabled", true}});
    EXPECT_EQ(placeholder->Serialize(), Source()->Serialize());
    EXPECT_EQ(placeholder->Serialize().size(), 11u);
}

// Through the level loader: a placeholder entry and a broken one load and save in full.
TEST_F(AudioSourceTest, LevelEntriesOfThePlaceholderLoadAsFreshSources)
{
    GameObject* owner = Make("speaker");
    owner->AddComponent<AudioSource>();
    owner->GetComponent<AudioSource>()->SetVolume(0.5f);
    json section;
    factory.Serialize(section);
    json& entry = section["Factory"]["AudioSource"]["Data_1"];
    const json kept = entry;
    entry = {{"AttachedID", kept["AttachedID"]}, {"ID", kept["ID"]}, {"Enabled", true}};
    factory.Deserialize(section);
    const AudioSource* loaded = factory.GetGameObjectByName("speaker")->GetComponent<AudioSource>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetVolume(), 1.0f);
    json saved;
    factory.Serialize(saved);
    EXPECT_EQ(saved["Factory"]["AudioSource"]["Data_1"].size(), 14u);

    entry = kept;
    entry.erase("Mode");
    QuietOutput quiet;
    factory.Deserialize(section);
    EXPECT_NE(quiet.text.str().find("key 'Mode' not found"), std::string::npos);
    EXPECT_EQ(factory.GetGameObjectByName("speaker")->GetComponent<AudioSource>()->GetVolume(), 0.5f);
}

// A source subscribes once per manager: reading its settings again adds no handler, and a
// slot handed out again hears nothing its previous owner asked for.
TEST_F(AudioSourceTest, HandlersRegisterOnceAndAReusedSlotStartsClean)
{
    LoadConstant("tone.wav", 0.5f, kRate);
    Audio* tone = Sound("tone.wav");
    // Arrivals the test hands over itself, one at a time.
    auto arrive = [&](GameObject* object) {
        object->GetEventManager()->QueueEvent<ResourceReadyEvent>(tone);
        object->GetEventManager()->Update();
    };
    const json awaiting = Settings(0, "late.wav");
    AudioSource* source = Source();
    GameObject* owner = source->GetOwner();
    source->Deserialize(awaiting);
    source->Deserialize(awaiting);
    source->PlayAudio();
    ASSERT_EQ(source->GetPendingCount(), 3u);
    Audio late(PathOf("tone.wav"), &audio);
    late.SetName("late.wav");
    tone = &late;
    arrive(owner);
    EXPECT_EQ(source->GetPendingCount(), 2u) << "one arrival serves one request";

    // The slot goes to another object.
    owner->RemoveComponent<AudioSource>();
    arrive(owner);
    GameObject* next = Create();
    next->AddComponent<AudioSource>();
    AudioSource* reused = next->GetComponent<AudioSource>();
    ASSERT_EQ(reused, source);
    EXPECT_EQ(reused->GetPendingCount(), 0u);
    EXPECT_EQ(reused->GetAudio(), nullptr);
    arrive(owner);
    arrive(next);
    EXPECT_FALSE(reused->IsPlaying());
    EXPECT_EQ(MaxAbs(Render(200)), 0.0f);
    late.Unload();
}

// The loader thread reads the settings; subscriptions and the sound's look-up wait for the
// main thread, where the swap runs them.
TEST_F(AudioSourceTest, AsynchronousReadsLeaveTheirRegistrationsToTheMainThread)
{
    LoadConstant("tone.wav", 0.5f, kRate);
    for (const char* name : {"kept", "waiting"})
    {
        GameObject* object = Make(name);
        object->AddComponent<AudioSource>();
        object->GetComponent<AudioSource>()->Deserialize(Settings(1, "tone.wav"));
    }
    json section;
    factory.Serialize(section);
    // The second source waits for a sound that nobody has asked for yet.
    section["Factory"]["AudioSource"]["Data_2"]["AudioName"] = "later.wav";
    const Audio* tone = Sound("tone.wav");
    const int references = tone->GetReferenceCount();

    std::thread loader([&] { factory.DeserializeAsync(section); });
    loader.join();
    EXPECT_EQ(tone->GetReferenceCount(), references) << "no look-up on the loader thread";
    factory.SwapBuffer();
    const AudioSource* bound = factory.GetGameObjectByName("kept")->GetComponent<AudioSource>();
    AudioSource* awaiting = factory.GetGameObjectByName("waiting")->GetComponent<AudioSource>();
    EXPECT_EQ(bound->GetAudio(), tone);
    EXPECT_EQ(tone->GetReferenceCount(), references + 1);
    EXPECT_EQ(awaiting->GetPendingCount(), 1u);
    LoadConstant("later.wav", 0.5f, kRate);
    Deliver();
    EXPECT_TRUE(awaiting->IsPlaying()) << "3D starts when what the read awaited arrives";
    EXPECT_FALSE(awaiting->IsPaused());

    // An owner the object pool does not have.
    AudioSource stray;
    stray.SetAttached(100000u);
    GFactory objects(&factory, 64);
    try
    {
        stray.DeserializeAsync(Settings(), &objects);
        ADD_FAILURE() << "no error";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
}

// Two sources of one sound play, stop and loop apart.
TEST_F(AudioSourceTest, TwoSourcesOfOneSoundAreIndependent)
{
    LoadConstant("tone.wav", 0.25f, kRate);
    AudioSource* a = Playing("tone.wav");
    AudioSource* b = Playing("tone.wav");
    EXPECT_NE(a->GetChannel(), b->GetChannel());
    EXPECT_NEAR(Heard(0), 0.5f * kCentre, 1e-5f);
    a->Stop();
    EXPECT_TRUE(b->IsPlaying());
    EXPECT_NEAR(Heard(0), 0.25f * kCentre, 1e-5f);
    a->SetVolume(0.0f);
    a->PlayAudio();
    EXPECT_NEAR(Heard(0), 0.25f * kCentre, 1e-5f);
}
}

TEST(AudioListenerSettings, SerializesAsNullAndReadsNothing)
{
    AudioListener listener;
    EXPECT_TRUE(listener.Serialize().is_null());
    for (const json& record : {json(), json::object(), json{{"Volume", "loud"}}, json::array({1, 2})})
        EXPECT_NO_THROW(listener.Deserialize(record));
    EXPECT_TRUE(listener.Serialize().is_null());
}
