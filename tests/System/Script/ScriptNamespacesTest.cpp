// The namespaces Game, Event and Debug over a factory, in both deliverables; System, Time and
// Resource over a played engine.
#include "Support/EngineHost.h"
#include "Support/GraphicsInternals.h"
#include "Support/LuaChunks.h"
#include "Support/PlayedEngineFixture.h"
#include "Support/ResourceFixtures.h"
#include "Support/ScopedScriptGlobals.h"
#include "Support/ScriptFixture.h"

#include "Core/Window.h"
#include "System/Event/GameEvents.h"
#include "System/Event/LoadingEvents.h"
#include "System/Graphics/Audio.h"
#include "System/Graphics/Graphics.h"
#include "System/Graphics/Material.h"
#include "System/Graphics/Texture.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

using namespace OrvaneEngine;
using namespace OrvaneTest;
using LuaBind::LuaRef;

namespace
{
// What arrives on one manager: the names of custom and level events.
struct Heard
{
    // Grows in the order the handlers run. Take leaves it empty, so a check sees just the events
    // delivered since the one before.
    Lines lines;
    EventListener listener;

    void Custom(CustomEvent* e) { lines.push_back("custom " + e->m_name); }
    void Private(PrivateCustomEvent* e) { lines.push_back("private " + e->m_name); }
    void Load(ToLoadEvent* e) { lines.push_back("load " + e->m_name); }
    void LoadAsync(ToLoadAsyncEvent* e) { lines.push_back("load async " + e->m_name); }
    void Pause(PauseEvent*) { lines.push_back("pause"); }
    void Unpause(UnpauseEvent*) { lines.push_back("unpause"); }

    // The registrations hold this object's address, so a Heard has to stay in place, neither
    // copied nor moved, while it is listening.
    void Listen(EventManager& manager)
    {
        listener.Register(&manager, this, &Heard::Custom);
        listener.Register(&manager, this, &Heard::Private);
        listener.Register(&manager, this, &Heard::Load);
        listener.Register(&manager, this, &Heard::LoadAsync);
        listener.Register(&manager, this, &Heard::Pause);
        listener.Register(&manager, this, &Heard::Unpause);
    }
    // Runs the manager's Update first, so that events still waiting in it reach the handlers
    // before the lines are read. The swap then hands the lines over and leaves the member empty
    // for the next call.
    Lines Take(EventManager& manager)
    {
        manager.Update();
        Lines taken;
        taken.swap(lines);
        return taken;
    }
};

class ScriptGame : public BothBuilds
{
protected:
    // Names the factory alone and leaves the other script globals at their defaults. That is
    // enough for Game, Event and most of Debug, which need no running engine.
    ScopedScriptGlobals globals{{.factory = &factory}};
};

TEST_P(ScriptGame, ObjectsAsCheckedHandles)
{
    GameObject* crate = Make("crate");
    Make("barrel");
    // Handing the id over as a Lua global lets the script do the comparison, so the test does not
    // depend on which id the factory gave out.
    LuaRef::GlobalTable(L).Set("crateId", crate->GetID());
    // An empty handle is a value and not an error: IsValid is false and its id is 4294967295, the
    // largest 32-bit unsigned number. At counts from zero, so At(1) is the second object made, the
    // barrel.
    ExpectValues({
        {"Game.FindObjectWithName('crate'):GetName()", "crate"},
        {"Game.FindObjectWithName('crate'):GameObjectID() == crateId", "true"},
        {"Game.FindObjectWithName('nobody'):IsValid()", "false"},
        {"Game.FindObjectWithName('nobody'):GameObjectID()", "4294967295"},
        {"Game.FindObjectWithTag('Default'):IsValid()", "true"},
        {"Game.FindObjectWithTag('no such tag'):IsValid()", "false"},
        {"Game.FindObjectsWithTag('Default'):Size()", "2"},
        {"Game.FindObjectsWithTag('Default'):At(1):Get():GetName()", "barrel"},
        {"Game.FindObjectsWithTag('no such tag'):Size()", "0"},
    });
    // The library's factory refuses a name it has no archetype for; the game program hands
    // back an empty handle.
    for (const char* call : {"Game.CreateArchetype('no such archetype')",
                             "Game.CreateArchetypeAtPosition('no such archetype', Math.Vec3(1, 2, 3))"})
        EXPECT_EQ(Run(std::string("assert(not ") + call + ":IsValid())"),
                  Game() ? "" : "Archetype: no such archetype Not Found")
            << call;
    // The chunk leaves 'made' as a global, so the handle is still there for the later checks. The
    // name is set from the script and looked up from C++, which shows that both sides reach the
    // same object.
    EXPECT_EQ(Run("made = Game.CreateGameObject(); made:SetName('made')"), "");
    GameObject* made = factory.GetGameObjectByName("made");
    // Has to stop the test on failure, because the next line reads the id through this pointer.
    ASSERT_NE(made, nullptr);
    LuaRef::GlobalTable(L).Set("madeId", made->GetID());
    ExpectValues({{"made:IsValid()", "true"}, {"made:GameObjectID() == madeId", "true"}});
}

TEST_P(ScriptGame, ArchetypesAtAPosition)
{
    std::filesystem::create_directories("Archetypes");
    GameObject* crate = Make("Crate");
    factory.SaveArchetype(crate);
    ::Window window(nullptr, 0, 100, 100);
    // Makes the archetype just saved known to the factory. It has to come after SaveArchetype and
    // before the scripts ask for 'Crate' by name.
    factory.RefreshArchetypeList(&window);
    // The order of the rows matters: the count of 3 is the crate made above plus one object from
    // each of the two rows before it.
    ExpectValues({
        {"Game.CreateArchetypeAtPosition('Crate', Math.Vec3(1, 2, 3)):GetTransform():GetWorldPosition().y", "2.0"},
        {"Game.CreateArchetype('Crate'):GetName()", "Crate"},
        {"Game.FindObjectsWithTag('Default'):Size()", "3"},
    });
}

TEST_P(ScriptGame, EventsGoToLiveObjectsOnly)
{
    GameObject* target = Make("target");
    GameObject* gone = Make("gone");
    // Taken while the object is alive, because the script and the listener below still use the id
    // after the object is destroyed.
    const unsigned goneId = gone->GetID();
    gone->Destroy();
    factory.DestroyUpdate();
    Heard system, own, dead;
    system.Listen(systemEvents);
    own.Listen(*target->GetEventManager());
    // The id of the destroyed object still leads to an object with an event manager here.
    // Listening on it shows that the late event is dropped and not delivered to what is left of
    // the object.
    dead.Listen(*factory.GetGameObject(goneId)->GetEventManager());

    const std::string id = std::to_string(target->GetID());
    // The chunk has to finish without an error: a private event for an id with no live object is
    // ignored, not raised. In 32 bits -1 and 4294967295 are the same id, that of an empty handle;
    // the other numbers are ids this test gave to no object.
    EXPECT_EQ(Run("Event.DispatchCustomEvent('go')\n"
                  "Event.DispatchPrivateCustomEvent(" + id + ", 'hit')\n"
                  "Event.DispatchPrivateCustomEvent(" + std::to_string(goneId) + ", 'late')\n"
                  "Event.DispatchPrivateCustomEvent(4294967295, 'none')\n"
                  "Event.DispatchPrivateCustomEvent(-1, 'none')\n"
                  "Event.DispatchPrivateCustomEvent(1000000, 'far')\n"
                  "Event.DispatchPrivateCustomEvent(64, 'next page')"),
              "");
    // The custom event goes to the system manager, and the private one only to the manager of the
    // object it names, so neither list holds the other's line.
    EXPECT_EQ(system.Take(systemEvents), Lines({"custom go"}));
    EXPECT_EQ(own.Take(*target->GetEventManager()), Lines({"private hit"}));
    EXPECT_EQ(dead.Take(*factory.GetGameObject(goneId)->GetEventManager()), Lines());
}

// The library writes to standard output, the game program nothing.
TEST_P(ScriptGame, DebugWritesInTheLibraryOnly)
{
    // Vectors go through their own stream operators, so the expected text follows whatever format
    // those use. The booleans are spelled out, since the library writes True and False with a
    // capital.
    std::ostringstream expected;
    expected << "hello\n1.5\nTrue\nFalse\n-7\n" << Vec2(1, 2) << "\n" << Vec3(1, 2, 3) << "\n" << Vec4(1, 2, 3, 4) << "\n";
    testing::internal::CaptureStdout();
    // The error is only kept here and checked once the capture has ended, because a failure
    // reported in between would land in the captured output.
    const std::string error = Run("Debug.Message('hello') Debug.Float(1.5) Debug.Boolean(true) Debug.Boolean(false)\n"
                                  "Debug.Integer(-7) Debug.Vec2(Math.Vec2(1, 2)) Debug.Vec3(Math.Vec3(1, 2, 3))\n"
                                  "Debug.Vec4(Math.Vec4(1, 2, 3, 4))");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, "");
    EXPECT_EQ(out, Game() ? "" : expected.str());
    // The argument is checked before the function's body runs, so the message is the same in the
    // build whose body writes nothing.
    EXPECT_EQ(Run("Debug.Vec3(1)"), "test:1: bad argument #1 to 'Vec3' (Vec3 expected, got number)")
        << "the game program checks the same arguments";
}

TEST_P(ScriptGame, WithoutTheEngineEachFunctionIsAScriptError)
{
    // Replaces the fixture's globals with empty ones, so the factory is gone as well and Game and
    // Event fail like the rest.
    SetScriptGlobals({});
    ExpectRuns(L, {
                      {"Game.CreateGameObject()", "Game.CreateGameObject: the engine is not running"},
                      {"Event.DispatchCustomEvent('x')", "Event.DispatchCustomEvent: the engine is not running"},
                      {"System.Pause()", "System.Pause: the engine is not running"},
                      {"System.RestartLevel()", "System.RestartLevel: the engine is not running"},
                      {"System.GetGamma()", "System.GetGamma: the engine is not running"},
                      {"Time.DeltaTime()", "Time.DeltaTime: the engine is not running"},
                      {"Resource.GetTexture('a.png')", "Resource.GetTexture: the engine is not running"},
                      {"System.SetFogDensity(0.5)", "System.SetFogDensity: the engine is not running"},
                      {"System.SetSkybox('sky', 0)", "System.SetSkybox: the engine is not running"},
                      {"System.SortCameras()", "System.SortCameras: the engine is not running"},
                      {"Physics.RayCast(Math.Vec3(0, 0, 0), Math.Vec3(1, 0, 0), 1)",
                       "Physics.RayCast: the engine is not running"},
                  });
    // The library's bodies do nothing, so they need no engine; the game program's reach the root.
    EXPECT_EQ(Run("System.SetResolution(Math.Vec2(1, 1))"), Game() ? "System.SetResolution: the engine is not running" : "");
    EXPECT_EQ(Run("System.Terminate()"), Game() ? "System.Terminate: the engine is not running" : "");
    // The game program's line does nothing, so it needs no renderer.
    EXPECT_EQ(Run("Debug.Line(Math.Vec3(0, 0, 0), Math.Vec3(1, 1, 1), Math.Vec3(1, 0, 0))"),
              Game() ? "" : "Debug.Line: the engine is not running");
}

// Runs every test of the suite once for each build. Game() tells a test which of the two it is in
// where the expected results differ.
INSTANTIATE_TEST_SUITE_P(Builds, ScriptGame, ::testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         BuildName);

// A played engine; chunks run in its Lua state.
using ScriptSystem = PlayedEngineFixture;

TEST_P(ScriptSystem, LevelsPauseAndTheLevelOperation)
{
    Orvane& root = *host.engine;
    Heard heard;
    heard.Listen(root.GetSystemEventManager());
    EXPECT_EQ(Run("System.LoadLevel('Town') System.Pause()"), "");
    // Read before Take runs the manager's Update, so the time scale has to change with the call
    // itself and not only once the PauseEvent is delivered.
    EXPECT_FLOAT_EQ(root.GetFRC().GetTimeScale(), 0.0f);
    EXPECT_EQ(Run("System.Unpause()"), "");
    EXPECT_FLOAT_EQ(root.GetFRC().GetTimeScale(), 1.0f);
    EXPECT_EQ(heard.Take(root.GetSystemEventManager()), Lines({"load Town", "pause", "unpause"}));

    // Kept as a global because the operation is asked about and told to proceed in later chunks,
    // where a local would be gone.
    EXPECT_EQ(Run("operation = System.LoadLevelAsync('Castle')"), "");
    EXPECT_EQ(heard.Take(root.GetSystemEventManager()), Lines({"load async Castle"}));
    EXPECT_EQ(Text("operation:IfDone()"), "false");
    // The builds report different progress for a load that is not done: 0.90 in the library and
    // 0.00 in the game program. Formatting to two places keeps float digits out of the comparison.
    EXPECT_EQ(Text("string.format('%.2f', operation:Progress())"), Game() ? "0.00" : "0.90");
    EXPECT_EQ(Run("operation:Proceed()"), "");
    // The script's operation acts on the engine's own one, so Proceed shows up here on the root.
    EXPECT_TRUE(root.GetLevelAsyncOperation().GetIfProceed());

    // The current level's name, its extension taken off when it has one.
    const struct
    {
        // Only the last extension comes off, so 'a.lvl.lvl' posts 'a.lvl' and '.lvl' posts an
        // empty name. 'abc' and the empty name are shorter than the extension and have to pass
        // through unchanged.
        const char* current;
        const char* posted;
    } restarts[] = {{"Levels\\Town.lvl", "load Levels\\Town"}, {"Town", "load Town"}, {"abc", "load abc"},
                    {".lvl", "load "}, {"", "load "}, {"a.lvl.lvl", "load a.lvl"}};
    for (const auto& r : restarts)
    {
        root.GetGSM().GetLevel().RenameLevel(r.current);
        EXPECT_EQ(Run("System.RestartLevel()"), "") << r.current;
        // Taking the events inside the loop empties the list for each row, so a restart that
        // posted twice or not at all would fail on its own name.
        EXPECT_EQ(heard.Take(root.GetSystemEventManager()), Lines({r.posted})) << r.current;
    }
}

// The game program's resolution, full-screen and terminate bodies: tests/Game/.
TEST_P(ScriptSystem, DisplaySettingsRunTheLibrarysBodies)
{
    ::Window& window = *host.window;
    // Remembered before the script runs, to show that the library's SetResolution leaves the
    // window as it was.
    const short width = window.GetWidth();
    if (!Game())
    {
        EXPECT_EQ(Run("System.SetResolution(Math.Vec2(640, 480)) System.SetFullScreen(true) System.Terminate()"), "");
        EXPECT_EQ(window.GetWidth(), width);
        EXPECT_NE(host.engine->GetGSM().GetNextGameState(), Quit);
    }
    // In the library this comes after SetFullScreen(true), so false also shows that the call
    // changed nothing.
    EXPECT_EQ(Text("System.GetFullScreen()"), "false");
    // Checks only the type of the list, since the resolutions in it depend on the machine.
    EXPECT_EQ(Text("getmetatable(System.GetSupportedResolution()).__name"), "VectorVec2");
    // The mouse from the window's centre (800 x 600), y up.
    EXPECT_EQ(Text("Input.MouseScreen():Equals(Math.Vec2(Input.MousePosition().x - 400, 300 - Input.MousePosition().y))"),
              "true");
    // Compared inside Lua as a number, which avoids any rounding from turning the gamma into text.
    LuaRef::GlobalTable(L).Set("gamma", host.engine->GetGraphics()->GetGamma());
    EXPECT_EQ(Text("System.GetGamma() == gamma"), "true");
}

// Fog, shadows, effects, gamma, the GUI and the skybox are the renderer's own settings.
TEST_P(ScriptSystem, RendererSettings)
{
    Graphics& graphics = *host.engine->GetGraphics();
    LuaRef::GlobalTable(L).Set("resolution", graphics.GetResolution());
    EXPECT_EQ(Text("System.GetResolution():Equals(resolution)"), "true");
    // One chunk sets everything. The values are then read back twice, from the renderer in C++ and
    // through the script getters, so a setter and getter that are wrong in the same way cannot
    // hide each other.
    EXPECT_EQ(Run(R"(
        System.SetIfRangedBasedFog(false) System.SetFogOperator(2) System.SetFogDensity(0.25)
        System.SetFogColour(Math.Vec4(0.1, 0.2, 0.3, 0.4))
        System.SetShadowsEnabled(false) System.SetVFXEnabled(false) System.SetGamma(1.8)
        System.SetSkyboxTint(Math.Vec3(0.5, 0.75, 1))
        System.HideGUI()
    )"),
              "");
    EXPECT_FALSE(graphics.GetIfRangedBasedFog());
    EXPECT_EQ(graphics.GetFogOperator(), 2);
    EXPECT_FLOAT_EQ(graphics.GetFogDensity(), 0.25f);
    EXPECT_EQ(graphics.GetFogColour(), Vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FALSE(graphics.GetIfShadowsEnabled());
    EXPECT_FALSE(graphics.GetIfVFXEnabled());
    EXPECT_FLOAT_EQ(graphics.GetGamma(), 1.8f);
    EXPECT_EQ(graphics.GetSkyboxTint(), Vec3(0.5f, 0.75f, 1));
    EXPECT_FALSE(Internals::GuiVisible(graphics));
    // 0.25 and 0.75 are exact in binary and can be compared as text. The colour's 0.1 or 0.3 would
    // show float digits, so it goes through Equals.
    ExpectValues(L, {
                        {"System.GetIfRangedBasedFog()", "false"},
                        {"math.type(System.GetFogOperator())", "integer"},
                        {"System.GetFogDensity()", "0.25"},
                        {"System.GetFogColour():Equals(Math.Vec4(0.1, 0.2, 0.3, 0.4))", "true"},
                        {"System.GetShadowsEnabled() or System.GetVFXEnabled()", "false"},
                        {"System.GetSkyboxTint().y", "0.75"},
                    });
    EXPECT_NE(Run("System.SetFogOperator(1.5)"), "") << "an operator is an integer";
    EXPECT_EQ(Run("System.UnhideGUI()"), "");
    EXPECT_TRUE(Internals::GuiVisible(graphics));

    // A name that is not loaded empties the slot and waits for it; slots past the second
    // change nothing, negative ones included.
    EXPECT_EQ(Run("System.SetSkybox('Dusk.sky', 1) System.SetSkybox('Other.sky', 2) System.SetSkybox('Other.sky', -1)"),
              "");
    // The slot itself reads as empty while the wanted name waits beside it. Slot 0 has nothing
    // waiting, so the call with -1 did not end up there.
    EXPECT_EQ(graphics.GetSkybox(1), "");
    EXPECT_EQ(Internals::PendingSkybox(graphics, 1), "Dusk.sky");
    EXPECT_EQ(Internals::PendingSkybox(graphics, 0), "");

    // The library queues a debug line for the frame; the game program draws none.
    Internals::ClearDebugQueues(graphics);
    EXPECT_EQ(Run("Debug.Line(Math.Vec3(0, 0, 0), Math.Vec3(1, 2, 3), Math.Vec3(1, 0, 0))"), "");
    // Stops the test if the count is wrong, because the checks below read the line at index 0.
    ASSERT_EQ(Internals::QueuedLines(graphics), Game() ? 0u : 1u);
    if (!Game())
    {
        EXPECT_EQ(Internals::QueuedLinePoints(graphics, 0), (std::vector<Vec3>{Vec3(0, 0, 0), Vec3(1, 2, 3)}));
        EXPECT_EQ(Internals::QueuedLineColour(graphics, 0), Vec3(1, 0, 0));
    }
    host.Ticks(1);
    EXPECT_EQ(Internals::QueuedLines(graphics), 0u) << "the frame drew and emptied it";
}

TEST_P(ScriptSystem, TimeAndSavedFiles)
{
    FrameRateController& frc = host.engine->GetFRC();
    EXPECT_EQ(Run("Time.SetTimeScale(0.5)"), "");
    EXPECT_FLOAT_EQ(frc.GetTimeScale(), 0.5f);
    EXPECT_EQ(Text("Time.GetTimeScale()"), "0.5");
    // The delta is the fixed frame time multiplied by the scale, so at 0.5 it is half of it.
    EXPECT_EQ(Text("Time.DeltaTime() == Time.FixedDeltaTime() * 0.5"), "true");
    LuaRef::GlobalTable(L).Set("frameTime", frc.GetFixedDeltaTime());
    EXPECT_EQ(Text("Time.FixedDeltaTime() == frameTime"), "true");
    EXPECT_EQ(Run("Time.SetTimeScale(1)"), "");

    std::string folder = host.engine->GetSaveFolder() + "Data";
    // The save folder may be written with backslashes, which are not separators on every platform;
    // forward slashes are accepted on all of them.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const std::filesystem::path data = folder;
    EXPECT_EQ(Run("System.SaveConfig() System.SaveSystem()"), "");
    EXPECT_TRUE(std::filesystem::exists(data / "config.sysdat"));
    EXPECT_TRUE(std::filesystem::exists(data / "Systems.sysdat"));
    // The score is set to nil between the two calls, so the 12 found afterwards can only come from
    // what Serialize stored.
    EXPECT_EQ(Run("Serializable.score = 12 System.Serialize() Serializable.score = nil System.Deserialize()"), "");
    // Comparing in Lua accepts 12 and 12.0 alike, whichever number type the value comes back as.
    EXPECT_EQ(Text("Serializable.score == 12"), "true");
}

TEST_P(ScriptSystem, ResourcesByNameAsReadOnlyReferences)
{
    const auto& work = host.Work();
    WriteSolidPng(work / "Assets" / "art" / "wall.png", 8, 8, {90, 90, 90, 255});
    WriteMaterial(work / "Materials" / "wall.mat", 0.5f, 4);
    WriteWav(work / "Assets" / "sound" / "bell.wav", 2400, 48000);
    ResourceManager& resources = host.engine->GetResourceManager();
    resources.LoadAsync<Texture>("Assets\\art\\wall.png");
    resources.LoadAsync<Material>("Materials\\wall.mat");
    resources.LoadAsync<Audio>("Assets\\sound\\bell.wav");
    // Loading is asynchronous, so the engine has to be played until the three loads are counted
    // and none is outstanding. Without the wait the look-ups below could find nothing.
    ASSERT_TRUE(host.PlayUntil([&] { return resources.GetLoadCount() >= 3 && resources.IfAllLoaded(); }));

    Texture* wall = resources.GetResource<Texture>("wall.png");
    ASSERT_NE(wall, nullptr);
    // Read after the C++ look-up and just before the script's, so the difference of one belongs to
    // the script alone, however many holders there were already.
    const int counted = wall->GetReferenceCount();
    EXPECT_EQ(Text("Resource.GetTexture('wall.png'):GetName()"), "wall.png");
    EXPECT_EQ(wall->GetReferenceCount(), counted + 1) << "every look-up keeps a reference";
    EXPECT_EQ(Text("Resource.GetTexture('unloaded.png')"), "nil");
    EXPECT_EQ(Text("getmetatable(Resource.GetAudio('bell.wav')).__name"), "AudioResource");
    EXPECT_EQ(Text("Resource.GetSound('bell.wav'):GetName()"), "bell.wav");
    EXPECT_EQ(Text("Resource.GetMesh('wall.png')"), "nil") << "looked up among models";

    // A read-only material answers its seven getters and refuses the rest.
    EXPECT_EQ(Run(R"(
        local m = Resource.GetMaterial('wall.mat')
        assert(m:GetShine() == 4 and m:GetTransparencyValue() == 1 and not m:HasTransparency())
        assert(not m:GetFalloff() and m:GetFalloffThreshold() == 0)
        assert(m:GetAlphaCutVal() == 0 and not m:GetAlphaCut())
    )"),
              "");
    // The colour getters are refused along with the setters. Only part of the message is searched
    // for, as the full text also says where the error was raised.
    for (const char* call : {"GetDiffuseColour()", "GetAmbientColour()", "GetSpecularColour()", "GetEmissiveColour()",
                             "SetShine(1)", "SetAlphaCut(true)", "SetTexture(nil)"})
        EXPECT_NE(Run(std::string("Resource.GetMaterial('wall.mat'):") + call).find("non-const Material expected, got "
                                                                                   "const Material"),
                  std::string::npos)
            << call;
    Material* material = resources.GetResource<Material>("wall.mat");
    ASSERT_NE(material, nullptr);
    // Shine is still the 4 written to the file and alpha cut is still off, so the refused
    // SetShine(1) and SetAlphaCut(true) had no effect.
    EXPECT_FLOAT_EQ(material->GetShine(), 4.0f);
    EXPECT_FALSE(material->m_isAlphaCut);

    // A modifiable material takes the read-only texture, and nil as none.
    LuaRef::GlobalTable(L).Set("material", material);
    // The same colour getter that was refused above works here, because this global was set from a
    // non-const pointer. It is checked against the file's 0.5 before SetDiffuseColour replaces the
    // value.
    EXPECT_EQ(Run(R"(
        material:SetTexture(Resource.GetTexture('wall.png'))
        assert(material:GetDiffuseColour().x == 0.5)
        material:SetAlphaCutVal(0.25) material:SetAlphaCut(true)
        material:SetDiffuseColour(Math.Vec3(0, 1, 0)) material:SetShine(8)
    )"),
              "");
    // The very texture the resource manager holds, not a copy. Setting it also updates the
    // material's diffuse name, which the next line reads.
    EXPECT_EQ(material->GetTexture(), wall);
    EXPECT_EQ(material->GetDiffuse(), "wall.png");
    EXPECT_FLOAT_EQ(material->m_alphaCutVal, 0.25f);
    EXPECT_TRUE(material->m_isAlphaCut);
    EXPECT_EQ(material->GetDiffuseColour(), Vec3(0, 1, 0));
    EXPECT_EQ(Run("material:SetTexture(nil)"), "");
    EXPECT_EQ(material->GetDiffuse(), "") << "nil takes the texture path off";
}

INSTANTIATE_TEST_SUITE_P(Builds, ScriptSystem, ::testing::Values(BuildKind::SharedLibrary, BuildKind::GameProgram),
                         BuildName);
}
