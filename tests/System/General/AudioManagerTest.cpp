#include "Components/Transform.h"
#include "System/Event/FrameEvents.h"

#include "Support/AudioWorld.h"
#include "Support/EngineHost.h"

#include <SDL.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
using AudioManagerTest = AudioWorldFixture;

TEST_F(AudioManagerTest, StartsWithTheFourGroupsMasterBeingTheSystemsOwn)
{
    std::vector<std::string> names;
    for (const char* name : {"bgm", "dialogue", "master", "sfx", "voices"})
        if (audio.GetAudioGroup(name))
            names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"bgm", "dialogue", "master", "sfx"}));
    FMOD::ChannelGroup* master = nullptr;
    audio.GetSystem()->getMasterChannelGroup(&master);
    EXPECT_EQ(audio.GetAudioGroup("master"), master);
    EXPECT_NE(audio.GetAudioGroup("sfx"), audio.GetAudioGroup("bgm"));

    // Adding a name twice makes one group.
    FMOD::ChannelGroup* voices = audio.AddAudioGroup("voices");
    ASSERT_NE(voices, nullptr);
    EXPECT_EQ(audio.AddAudioGroup("voices"), voices);
    EXPECT_EQ(audio.AddAudioGroup("sfx"), audio.GetAudioGroup("sfx"));

    // Removing forgets the entry; the group itself still works.
    audio.RemoveAudioGroup("voices");
    EXPECT_EQ(audio.GetAudioGroup("voices"), nullptr);
    EXPECT_EQ(voices->setVolume(0.5f), FMOD_OK);
    EXPECT_NE(audio.AddAudioGroup("voices"), voices);
}

// Every by-name operation on a known group, an unknown one, and the clamp of the volume.
TEST_F(AudioManagerTest, ByNameOperationsActOnTheTableEntryOnly)
{
    struct Case
    {
        const char* what;
        std::function<void()> act;
        float sfxVolume;
        bool sfxMuted;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"volume 0.5", [&] { audio.SetGroupVolume("sfx", 0.5f); }, 0.5f, false},
        {"volume 2.5 is capped", [&] { audio.SetGroupVolume("sfx", 2.5f); }, 1.0f, false},
        {"volume -1 is floored", [&] { audio.SetGroupVolume("sfx", -1.0f); }, 0.0f, false},
        {"NaN changes nothing", [&] { audio.SetGroupVolume("sfx", nan); }, 1.0f, false},
        {"infinity changes nothing", [&] { audio.SetGroupVolume("sfx", -inf); }, 1.0f, false},
        {"mute", [&] { audio.MuteGroup("sfx"); }, 1.0f, true},
        {"mute, unmute", [&] { audio.MuteGroup("sfx"); audio.UnmuteGroup("sfx"); }, 1.0f, false},
        {"unknown name", [&] { audio.MuteGroup("nope"); audio.SetGroupVolume("nope", 0.1f); audio.UnmuteGroup("nope"); audio.RemoveAudioGroup("nope"); }, 1.0f, false},
        {"empty name", [&] { audio.MuteGroup(""); audio.SetGroupVolume("", 0.1f); }, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        audio.SetGroupVolume("sfx", 1.0f);
        audio.UnmuteGroup("sfx");
        c.act();
        EXPECT_EQ(audio.GetGroupVolume("sfx"), c.sfxVolume);
        EXPECT_EQ(audio.CheckIfMute("sfx"), c.sfxMuted);
        EXPECT_EQ(audio.GetGroupVolume("bgm"), 1.0f);
        EXPECT_FALSE(audio.CheckIfMute("bgm"));
        EXPECT_EQ(audio.GetAudioGroup("nope"), nullptr);
        EXPECT_EQ(audio.GetAudioGroup(""), nullptr);
        EXPECT_EQ(audio.GetGroupVolume("nope"), 0.0f);
        EXPECT_FALSE(audio.CheckIfMute("nope"));
    }
}

// The level heard is the sample times the source's and the group's volume; muting one
// group silences only the sources on it.
TEST_F(AudioManagerTest, GroupVolumeAndMuteShapeWhatIsHeard)
{
    WriteConstant("sfx.wav", 0.5f, kRate);
    WriteConstant("bgm.wav", 0.25f, kRate);
    Load({PathOf("sfx.wav"), PathOf("bgm.wav")});
    AudioSource* effect = Playing("sfx.wav");
    AudioSource* music = Source();
    music->SetGroupTag("bgm");
    music->SetSound("bgm.wav");
    music->PlayAudio();
    effect->SetVolume(0.5f);
    EXPECT_NEAR(Heard(0), (0.5f * 0.5f + 0.25f) * kCentre, 1e-5f);

    audio.SetGroupVolume("sfx", 0.4f);
    EXPECT_NEAR(Heard(0), (0.5f * 0.5f * 0.4f + 0.25f) * kCentre, 1e-5f);
    audio.MuteGroup("sfx");
    EXPECT_NEAR(Heard(1), 0.25f * kCentre, 1e-5f);
    EXPECT_TRUE(effect->IsPlaying()) << "a muted group keeps its channels";
    audio.UnmuteGroup("sfx");
    audio.MuteGroup("bgm");
    EXPECT_NEAR(Heard(1), 0.5f * 0.5f * 0.4f * kCentre, 1e-5f);
}

// Pausing all holds every channel where it is; un-pausing brings back exactly what played:
// a source paused on its own stays paused.
TEST_F(AudioManagerTest, PauseAllAndUnpauseAllBringBackWhatPlayed)
{
    const std::string path = PathOf("ramp.wav");
    WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 1, kRate, [](int f, int) { return float(f) / kRate; });
    WriteConstant("held.wav", 0.5f, kRate);
    Load({path, PathOf("held.wav")});
    AudioSource* ramp = Playing("ramp.wav");
    AudioSource* held = Playing("held.wav");
    held->Pause();

    const std::vector<float> before = Side(Render(1000), 0);
    audio.PauseAll();
    EXPECT_EQ(MaxAbs(Render(5000)), 0.0f);
    EXPECT_TRUE(ramp->IsPlaying());
    EXPECT_FALSE(ramp->IsPaused()) << "the channel keeps its own flag";
    audio.UnpauseAll();
    const std::vector<float> after = Side(Render(1000), 0);
    // The ramp goes on from the frame it held at, and nothing else joins it.
    EXPECT_NEAR(after[10] - before.back(), 11.0f / kRate * kCentre, 1e-5f);
    EXPECT_TRUE(held->IsPaused());

    audio.StopAll();
    EXPECT_FALSE(ramp->IsPlaying());
    EXPECT_FALSE(held->IsPlaying());
    EXPECT_EQ(MaxAbs(Render(100)), 0.0f);
    EXPECT_EQ(audio.GetStopAllCount(), 1u);

    // Without a master entry the three do nothing.
    AudioSource* again = Playing("held.wav");
    audio.RemoveAudioGroup("master");
    audio.PauseAll();
    audio.StopAll();
    EXPECT_TRUE(again->IsPlaying());
    EXPECT_FALSE(again->IsPaused());
}

// The first alive, enabled listener on an enabled object places what is heard; the frame
// task posts its sync event whatever it finds.
TEST_F(AudioManagerTest, ListenerWalkTakesTheFirstActiveListener)
{
    LoadConstant("tone.wav", 0.5f, kRate);
    // A source 10 to the right of the origin, on the default listener's right.
    AudioSource* source = Source(AudioSource::MODE_3D);
    source->SetSound("tone.wav");
    source->Set3DArea(100.0f, 1000.0f);
    source->SetPosition(Vec3(10, 0, 0));
    source->PlayAudio();

    GameSyncCounter sync(systemEvents);
    auto listenerAt = [&](const Vec3& at) {
        GameObject* object = Create();
        object->AddComponent<AudioListener>();
        TransformOf(object).SetWorldPosition(at);
        TransformOf(object).UpdateMatrix();
        return object;
    };
    // Heard from a listener at 20: the source is then on the left.
    // The listener placed by one frame is heard from the next frame's update on.
    auto rightIsLouder = [&] {
        audio.Update(1.0f / 60.0f);
        audio.Update(1.0f / 60.0f);
        return Heard(1) > Heard(0);
    };

    EXPECT_TRUE(rightIsLouder()) << "no listener";
    GameObject* disabled = listenerAt(Vec3(20, 0, 0));
    disabled->GetComponent<AudioListener>()->SetIfEnabled(false);
    GameObject* dead = listenerAt(Vec3(20, 0, 0));
    dead->RemoveComponent<AudioListener>();
    GameObject* offObject = listenerAt(Vec3(20, 0, 0));
    offObject->SetIfEnabled(false);
    EXPECT_TRUE(rightIsLouder()) << "disabled, dead or on a disabled object";

    listenerAt(Vec3(20, 0, 0));
    listenerAt(Vec3(-20, 0, 0));
    EXPECT_FALSE(rightIsLouder()) << "the first of two";

    systemEvents.Update();
    EXPECT_EQ(sync.posts, 6u);
    EXPECT_EQ(audio.GetUpdateCount(), 6u);
}

// The listener's screen right (column 0 of its rotation) is heard on the right, whichever
// way the listener turns.
TEST_F(AudioManagerTest, ASourceOnTheListenersRightIsHeardOnTheRight)
{
    LoadConstant("tone.wav", 0.5f, kRate);
    GameObject* listener = Create();
    listener->AddComponent<AudioListener>();
    AudioSource* source = Source(AudioSource::MODE_3D);
    source->SetSound("tone.wav");
    source->Set3DArea(100.0f, 1000.0f);
    source->PlayAudio();
    for (const Vec3& turn : {Vec3(0, 0, 0), Vec3(0, 90, 0), Vec3(0, 200, 0), Vec3(30, 45, 10)})
    {
        SCOPED_TRACE(turn.y);
        Transform& pose = TransformOf(listener);
        pose.SetLocalPosition(Vec3(3, 1, -2));
        pose.SetLocalRotation(turn);
        pose.UpdateMatrix();
        const Vec3 right = pose.GetRotationMatrix3().GetCol3(0);
        source->SetPosition(pose.GetWorldPosition() + right * 10.0f);
        audio.Update(0.0f);
        audio.Update(0.0f);
        EXPECT_GT(Heard(1), 3.0f * Heard(0));
    }
}

TEST_F(AudioManagerTest, CheckResourceValidCountsAReference)
{
    LoadConstant("tone.wav", 0.5f, 100);
    const int before = Sound("tone.wav")->GetReferenceCount();
    EXPECT_TRUE(audio.CheckResourceValid("tone.wav"));
    EXPECT_EQ(Sound("tone.wav")->GetReferenceCount(), before + 2);
    EXPECT_FALSE(audio.CheckResourceValid("other.wav"));
}

TEST_F(AudioManagerTest, MasterVolumeIsKeptOnlyInTheSettings)
{
    json settings = json::object();
    audio.DeserializeSystem(settings);
    EXPECT_EQ(audio.GetMasterVolume(), 1.0f);
    settings["MasterVolume"] = 0.3f;
    audio.DeserializeSystem(settings);
    json saved = json::object();
    audio.SerializeSystem(saved);
    EXPECT_EQ(saved["MasterVolume"], settings["MasterVolume"]);
    EXPECT_EQ(audio.GetGroupVolume("master"), 1.0f) << "no volume changes";
}

// Shut-down releases the groups the manager made, master aside, and then the studio
// system, which takes the low-level one with it.
TEST(AudioManagerLife, TerminateReleasesWhatItMadeOnce)
{
    ScopedEnv output("ORVANE_AUDIO_OUTPUT", "null");
    AudioManager audio;
    audio.InitializeSystem();
    FMOD::ChannelGroup* sfx = audio.GetAudioGroup("sfx");
    FMOD::ChannelGroup* added = audio.AddAudioGroup("extra");
    FMOD::System* system = audio.GetSystem();
    ASSERT_NE(sfx, nullptr);
    audio.TerminateSystem();
    EXPECT_EQ(audio.GetSystem(), nullptr);
    EXPECT_EQ(audio.GetAudioGroup("sfx"), nullptr);
    for (FMOD::ChannelGroup* group : {sfx, added})
        EXPECT_EQ(group->setMute(true), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(system->update(), FMOD_ERR_INVALID_HANDLE);
    EXPECT_FALSE(AudioManager::HoldsGroup(sfx));
    // Nothing is left for a second shut-down or the destructor.
    audio.TerminateSystem();
    audio.MuteGroup("sfx");
    audio.StopAll();
    audio.Update3DSound(0.0f);
}

// The editor host makes the pools after start-up: until then the frame task finds no
// listener pool, calls nothing for it, and still posts its sync event.
TEST(AudioManagerLife, FrameTaskWithoutPoolsStillPostsItsSyncEvent)
{
    ScopedEnv output("ORVANE_AUDIO_OUTPUT", "null");
    EventManager events;
    GameObjectFactory factory;
    factory.SetSystemEventManager(&events);
    AudioManager audio;
    audio.SetGameObjectFactory(&factory);
    audio.SetSystemEventManager(&events);
    audio.InitializeSystem();
    GameSyncCounter sync(events);
    audio.Update(1.0f / 60.0f);
    events.Update();
    EXPECT_EQ(sync.posts, 1u);
    audio.TerminateSystem();
}

// Focus changes the test makes are marked; those the shared display sends as other
// windows come and go are dropped, so that only the test moves the focus.
constexpr Sint32 kTestFocus = 0x7E57;

int OnlyTheTestsFocus(void*, SDL_Event* e)
{
    const bool focus = e->type == SDL_WINDOWEVENT && (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                                                      e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
    return !focus || e->window.data1 == kTestFocus;
}

struct FocusFilter
{
    FocusFilter() { SDL_SetEventFilter(&OnlyTheTestsFocus, nullptr); }
    ~FocusFilter() { SDL_SetEventFilter(nullptr, nullptr); }
};

// Losing the window's focus pauses master, and only master; gaining it brings the sound back.
TEST(AudioManagerFocus, TheEnginesWindowPausesAndResumesTheSound)
{
    EngineHost host;
    ASSERT_TRUE(host.Start());
    FocusFilter filter;
    AudioManager& audio = *host.engine->GetSystem<AudioManager>();
    const std::string path = (host.Work() / "tone.wav").string();
    WriteSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, kRate, 1, kRate, [](int, int) { return 0.5f; });
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(audio.GetSystem()->createSound(path.c_str(), FMOD_LOOP_NORMAL, nullptr, &sound), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    audio.Play2D(&channel, sound, "sfx");
    ASSERT_NE(channel, nullptr);
    channel->setPaused(false);

    auto heard = [&] {
        std::vector<float> block(512 * 2);
        audio.GetSystem()->Render(block.data(), 512);
        audio.GetSystem()->Render(block.data(), 512);
        return MaxAbs(block) > 0.1f;
    };
    auto focus = [&](SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        e.window.windowID = 0; // every window's
        e.window.data1 = kTestFocus;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        host.window->DispatchMessages();
    };
    focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(heard());
    focus(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(heard());
    bool paused = false;
    audio.GetAudioGroup("master")->getPaused(&paused);
    EXPECT_TRUE(paused);
    channel->getPaused(&paused);
    EXPECT_FALSE(paused) << "the channel's own flag is untouched";
    audio.GetAudioGroup("sfx")->getPaused(&paused);
    EXPECT_FALSE(paused) << "so are the other groups";
    focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(heard());
}
}
