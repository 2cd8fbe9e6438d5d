// The sample game's start level as the game program plays it. The start: from the window to
// the first frame shown with the level's scripts running, beside its parts timed alone (the
// engine's start, the level's resources, the level's objects). The steady frame: the game's
// own loop with the limiter lifted, beside the same level played tick by tick as an editor
// host plays it, and the heap allocations each makes per frame.
#include "Core/BuildKind.h"
#include "Core/JsonFile.h"
#include "Core/Orvane.h"
#include "Core/Window.h"
#include "Platform/IconFile.h"
#include "Platform/PlatformPath.h"
#include "System/Event/EventListener.h"
#include "System/Event/LoadingEvents.h"
#include "System/Event/ResourceEvents.h"
#include "System/Graphics/Audio.h"
#include "System/Graphics/Font.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Model.h"
#include "System/Graphics/Skybox.h"
#include "System/Graphics/Texture.h"
#include "System/Script/ScriptManager.h"
#include "Support/SampleGame.h"
#include "Support/ScopedBuildKind.h"
#include "Support/TempEngineFolders.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

using OrvaneEngine::BuildKind;
using OrvaneEngine::Orvane;

namespace
{
using Clock = std::chrono::steady_clock;

const std::string kStartLevel = "Meadow";
const std::string kStartLevelFile = "Levels\\Meadow.lvl";
// Past the pilot's first frames (the orbs spawned, the route planned) and before it has
// gathered the orbs and rests (some 95 frames in): every timed frame walks and gathers.
constexpr int kWarmFrames = 10;
constexpr int kTimedFrames = 80;
// Far above the frames a start takes: reached only when the start is stuck.
constexpr int kMostStartFrames = 3000;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The game folder, made once, is the working directory of every engine of the run; their
// save folder goes to a fresh home. Empty when it is ready, else why not.
const std::string& GameFolderFault()
{
    static const OrvaneTest::TempEngineFolders folders;
    static const std::string fault =
        OrvaneTest::MakeSampleGame(folders.Work(), ORVANE_SAMPLE_CONTENT, ORVANE_SAMPLE_ASSETS);
    return fault;
}

bool GameFolderOrSkip(benchmark::State& state)
{
    const std::string& fault = GameFolderFault();
    if (!fault.empty())
        state.SkipWithError(("no sample game (run under Xvfb): " + fault).c_str());
    return fault.empty();
}

// One engine of either build in its own window, as that build's entry starts it; it goes
// with the object. The game program plays a frame per RunEngine here.
class BenchEngine
{
    // First: the engine is made and ended as this build.
    OrvaneTest::ScopedBuildKind m_build;

public:
    explicit BenchEngine(BuildKind kind) : m_build(kind) {}
    ~BenchEngine()
    {
        if (engine)
            engine->TerminateEngine();
        engine.reset();
        window.reset();
    }
    BenchEngine(const BenchEngine&) = delete;
    BenchEngine& operator=(const BenchEngine&) = delete;

    bool Start(OrvaneEngine::IconHandle icon = nullptr)
    {
        window = std::make_unique<::Window>(nullptr, 0, 800, 600);
        window->SetWindowIcon(icon);
        engine = std::make_unique<Orvane>(window.get());
        if (!engine->StartEngine(false))
            return false;
        engine->SetFramesPerRun(1);
        engine->SetUpEngine();
        // The game's factory makes its component factories itself; the host makes them.
        if (!OrvaneEngine::IsGameBuild())
            engine->GetGameObjectFactory().MakeFactories();
        return true;
    }

    std::unique_ptr<::Window> window;
    std::unique_ptr<Orvane> engine;
};

bool StartOrSkip(BenchEngine& engine, benchmark::State& state, OrvaneEngine::IconHandle icon = nullptr)
{
    if (engine.Start(icon))
        return true;
    state.SkipWithError("no window (run under Xvfb)");
    return false;
}

// The game starts the start level's scripts when its initial load ends; this notes the
// frames played by then, so the next frame shown is the first with them running.
class ScriptStart
{
public:
    explicit ScriptStart(Orvane& engine) : m_engine(engine)
    {
        m_listener.Register(&engine.GetSystemEventManager(), this, &ScriptStart::Handle);
    }
    void Handle(OrvaneEngine::FinishInitialLoadingEvent*)
    {
        if (m_started || m_engine.GetGSM().GetLevel().GetLevelName() != kStartLevel)
            return;
        m_started = true;
        m_frame = m_engine.GetFramesPlayed();
    }
    bool Shown() const { return m_started && m_engine.GetFramesPlayed() > m_frame; }

private:
    Orvane& m_engine;
    OrvaneEngine::EventListener m_listener;
    bool m_started = false;
    unsigned m_frame = 0;
};

// Plays the game's frames until the first one shown with the start level's scripts running.
bool PlayToFirstFrame(Orvane& engine)
{
    const ScriptStart scripts(engine);
    for (int i = 0; i < kMostStartFrames && !scripts.Shown(); ++i)
        engine.RunEngine();
    return scripts.Shown();
}

// What the start level's "Resources" lists, queued from the folders the game loads them
// from, and every skybox folder: the loads its start queues.
void QueueLevelResources(OrvaneEngine::ResourceManager& resources, const OrvaneEngine::json& lists)
{
    using namespace OrvaneEngine;
    const auto each = [&](const char* key, const std::string& folder, auto load) {
        for (const auto& name : lists.at(key))
            load(folder + name.get<std::string>());
    };
    each("Models", "Assets\\art\\", [&](const std::string& path) { resources.LoadAsync<Model>(path); });
    each("Fonts", "Assets\\font\\", [&](const std::string& path) { resources.LoadAsync<Font>(path); });
    each("Textures", "Assets\\texture\\", [&](const std::string& path) { resources.LoadAsync<Texture>(path); });
    each("Audio", "Assets\\sound\\", [&](const std::string& path) { resources.LoadAsync<Audio>(path); });
    each("Materials", "Assets\\material\\", [&](const std::string& path) { resources.LoadAsync<Material>(path); });
    for (const auto& entry : PlatformPath::ListDirectory("Assets\\skybox\\"))
        if (entry.isDirectory)
            resources.LoadAsync<Skybox>("Assets\\skybox\\" + entry.name);
}

// Finishes loads on this thread as they come in, until none is left (a model queues its
// textures as it finishes).
void FinishLoads(OrvaneEngine::ResourceManager& resources)
{
    do
        resources.SynchronizeData();
    while (!resources.IfAllLoaded());
}

// The game's first pass of its loop hands the window's size to the renderer; the level's
// cameras size their buffers by it as they load.
bool SizeAsTheGame(BenchEngine& game, benchmark::State& state)
{
    game.window->DispatchMessages();
    const OrvaneEngine::Vec2 size = game.engine->GetGraphics()->GetResolution();
    if (size.x == 800 && size.y == 600)
        return true;
    state.SkipWithError("the renderer did not take the window's size");
    return false;
}

bool ReadStartLevel(OrvaneEngine::json& document, benchmark::State& state)
{
    std::string error;
    if (OrvaneEngine::ReadJsonFile(kStartLevelFile, document, error) == OrvaneEngine::JsonReadResult::Ok)
        return true;
    state.SkipWithError(error.c_str());
    return false;
}

// The start level's file read, checked and built into the live scene as the game's load
// does it; false after marking the run skipped.
bool BuildStartLevel(Orvane& engine, benchmark::State& state)
{
    OrvaneEngine::json document;
    if (!ReadStartLevel(document, state))
        return false;
    OrvaneEngine::GameObjectFactory& factory = engine.GetGameObjectFactory();
    OrvaneEngine::EventManager& events = engine.GetSystemEventManager();
    const OrvaneEngine::json& graphics = document.at("Graphics");
    const OrvaneEngine::json& objects = document.at("GameObjectFactory");
    OrvaneEngine::Graphics::CheckLevelSection(graphics);
    factory.CheckSection(objects);
    engine.GetGraphics()->LevelDeserialize(graphics);
    factory.Deserialize(objects, kStartLevelFile);
    factory.PostDeserialize();
    factory.Update();
    events.QueueEvent<OrvaneEngine::LevelLoadedEvent>();
    events.Update();
    return true;
}

// Times kTimedFrames frames after kWarmFrames, reporting the heap allocations per frame.
// The frames must stay in the level's steady stretch: a pause or another level would be
// another workload.
template <typename InLevel>
void TimeSteadyFrames(benchmark::State& state, Orvane& engine, InLevel inLevel)
{
    engine.GetFRC().SetFrameRate(1000000); // the limiter never sleeps
    for (int i = 0; i < kWarmFrames; ++i)
        engine.RunEngine();
    const long long before = BenchAllocations::Now();
    for (auto _ : state)
        engine.RunEngine();
    const long long allocations = BenchAllocations::Now() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
    state.counters["workers"] = engine.GetScheduler().GetNumOfThreads();
    if (!inLevel() || engine.GetFRC().GetTimeScale() != 1.0f)
        state.SkipWithError("the timed frames left the level's steady stretch");
}
}

// The game program's start as its entry runs it, and its parts, each timed alone on an idle
// game engine: the window and the engine's start and set-up, the start level's resources
// through LoadAsync finished on the main thread, and the level's objects built (resources in).
// Each iteration times both, so that the load of a shared machine weighs on the two alike.
// The time is the start's; the counters hold each part, their sum, the start's ratio to it,
// and the frames the start played.
static void BM_StartBesideItsParts(benchmark::State& state)
{
    OrvaneEngine::json level;
    if (!GameFolderOrSkip(state) || !ReadStartLevel(level, state))
        return;
    const OrvaneEngine::IconHandle icon = OrvaneEngine::IconFile::Load("icon.ico", 128);
    double frames = 0, startSeconds = 0, engineSeconds = 0, resourceSeconds = 0, levelSeconds = 0;
    for (auto _ : state)
    {
        {
            BenchEngine game(BuildKind::GameProgram);
            const Clock::time_point start = Clock::now();
            if (!StartOrSkip(game, state, icon))
                break;
            if (!PlayToFirstFrame(*game.engine))
            {
                state.SkipWithError("the start level's scripts never started");
                break;
            }
            const double seconds = Seconds(start, Clock::now());
            state.SetIterationTime(seconds);
            startSeconds += seconds;
            frames += game.engine->GetFramesPlayed();
        }
        BenchEngine parts(BuildKind::GameProgram);
        const Clock::time_point start = Clock::now();
        if (!StartOrSkip(parts, state))
            break;
        engineSeconds += Seconds(start, Clock::now());
        if (!SizeAsTheGame(parts, state))
            break;
        Orvane& engine = *parts.engine;
        const Clock::time_point loading = Clock::now();
        QueueLevelResources(engine.GetResourceManager(), level.at("Resources"));
        FinishLoads(engine.GetResourceManager());
        resourceSeconds += Seconds(loading, Clock::now());
        engine.GetSystemEventManager().ClearEvents();
        const Clock::time_point building = Clock::now();
        if (!BuildStartLevel(engine, state))
            break;
        levelSeconds += Seconds(building, Clock::now());
    }
    OrvaneEngine::IconFile::Free(icon);
    using benchmark::Counter;
    const auto ms = [](double seconds) { return Counter(seconds * 1000, Counter::kAvgIterations); };
    const double partSeconds = engineSeconds + resourceSeconds + levelSeconds;
    state.counters["engine ms"] = ms(engineSeconds);
    state.counters["resources ms"] = ms(resourceSeconds);
    state.counters["level ms"] = ms(levelSeconds);
    state.counters["parts ms"] = ms(partSeconds);
    state.counters["start/parts"] = partSeconds > 0 ? startSeconds / partSeconds : 0;
    state.counters["frames"] = Counter(frames, Counter::kAvgIterations);
}
BENCHMARK(BM_StartBesideItsParts)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

// The game program's own loop, a frame per RunEngine, on the start level it loaded itself.
static void BM_GameLoopFrame(benchmark::State& state)
{
    if (!GameFolderOrSkip(state))
        return;
    BenchEngine game(BuildKind::GameProgram);
    if (!StartOrSkip(game, state))
        return;
    Orvane& engine = *game.engine;
    if (!PlayToFirstFrame(engine))
    {
        state.SkipWithError("the start level's scripts never started");
        return;
    }
    TimeSteadyFrames(state, engine, [&] { return engine.GetGSM().GetLevel().GetLevelName() == kStartLevel; });
}
BENCHMARK(BM_GameLoopFrame)->Iterations(kTimedFrames)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same level played tick by tick as an editor host plays it, its resources loaded first.
static void BM_HostTickFrame(benchmark::State& state)
{
    OrvaneEngine::json level;
    if (!GameFolderOrSkip(state) || !ReadStartLevel(level, state))
        return;
    BenchEngine host(BuildKind::SharedLibrary);
    if (!StartOrSkip(host, state))
        return;
    Orvane& engine = *host.engine;
    // The host sizes its view; the game's comes from its configuration.
    engine.GetGraphics()->SetResolution(OrvaneEngine::Vec2(800, 600));
    engine.StartGame();
    // The host lists the game's scripts, as an editor does its project's.
    OrvaneEngine::ScriptManager* scripts = engine.GetSystem<OrvaneEngine::ScriptManager>();
    for (const auto& entry : OrvaneEngine::PlatformPath::ListDirectory("Scripts\\"))
        if (!entry.isDirectory)
            scripts->AddScript("Scripts\\", entry.name);
    QueueLevelResources(engine.GetResourceManager(), level.at("Resources"));
    FinishLoads(engine.GetResourceManager());
    engine.GetGSM().LoadLevel(kStartLevelFile);
    const auto inLevel = [&] { return engine.GetGSM().GetLevel().GetLevelName() == kStartLevelFile; };
    for (int i = 0; i < kMostStartFrames && !inLevel(); ++i)
        engine.RunEngine();
    if (!inLevel())
    {
        state.SkipWithError("the start level never loaded");
        return;
    }
    TimeSteadyFrames(state, engine, inLevel);
}
BENCHMARK(BM_HostTickFrame)->Iterations(kTimedFrames)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
