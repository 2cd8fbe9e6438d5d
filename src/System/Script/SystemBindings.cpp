// AsyncOperation and the namespaces System, Time and Debug, on the root and the renderer.
#include "System/Script/ScriptBindings.h"

#include "Core/BuildKind.h"
#include "Core/Orvane.h"
#include "Core/Window.h"
#include "Game/GameScriptFunctions.h"
#include "Platform/LuaBind/LuaBind.h"
#include "System/Event/LoadingEvents.h"
#include "System/Graphics/Graphics.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec3.h"
#include "System/Math/Vec4.h"
#include "System/Script/ScriptGlobals.h"
#include "System/Script/ScriptManager.h"
#include "System/Task/AsyncOperation.h"

#include <iostream>
#include <string>
#include <vector>

namespace OrvaneEngine
{
namespace
{
// RestartLevel cuts this off the current level's name, so that its load event carries the bare
// name.
const std::string kLevelExtension = ".lvl";

// Passes the name on exactly as the script gave it; unlike RestartLevel, it strips no extension.
void LoadLevel(const std::string& name)
{
    ScriptRoot("System.LoadLevel").GetSystemEventManager().QueueEvent<ToLoadEvent>(name);
}

// Returns the root's own operation by reference, not a new one per load: a second call resets the
// handle that a script may still hold from the first. The script then polls Progress and IfDone on
// it and calls Proceed.
AsyncOperation& LoadLevelAsync(const std::string& name)
{
    Orvane& root = ScriptRoot("System.LoadLevelAsync");
    root.GetSystemEventManager().QueueEvent<ToLoadAsyncEvent>(name);
    AsyncOperation& operation = root.GetLevelAsyncOperation();
    // Without this, IfDone would still answer true from before the load, and a Proceed given to an
    // earlier load would count for this one. After it, Progress starts at 0 in the game program
    // and at 1 - 0.1 = 0.9 in the library, until the objects are loaded.
    operation.Reset();
    return operation;
}

void RestartLevel()
{
    // A copy, so the cut below leaves the level's own name alone. "Caves.lvl" has 9 characters:
    // the comparison starts at 9 - 4 = 5, matches, and the erase leaves "Caves". The match is
    // case-sensitive, so "Caves.LVL" is queued whole.
    std::string name = ScriptRoot("System.RestartLevel").GetGSM().GetLevel().GetLevelName();
    // A name shorter than the extension cannot end with it; it goes as it is.
    if (name.size() >= kLevelExtension.size() &&
        name.compare(name.size() - kLevelExtension.size(), kLevelExtension.size(), kLevelExtension) == 0)
        name.erase(name.size() - kLevelExtension.size());
    // The same event as LoadLevel queues, so a restart is an ordinary load by name and not a reset
    // of the running level.
    ScriptRoot("System.RestartLevel").GetSystemEventManager().QueueEvent<ToLoadEvent>(name);
}

// The result has the vector type that RegisterVectorBindings<Vec2> gives to Lua, so a script walks
// it with Size and At, counting from 0.
std::vector<Vec2> SupportedResolutions()
{
    const char* entry = "System.GetSupportedResolution";
    return ScriptReached(ScriptRoot(entry).GetWindow(), entry, "window").GetSupportedResolutions();
}

// Shared by Serialize and Deserialize. The entry is the Lua name of the calling function and goes
// along with both lookups.
ScriptManager& Scripts(const char* entry)
{
    return ScriptReached(ScriptRoot(entry).GetSystem<ScriptManager>(), entry, "script manager");
}

// The library writes to standard output; the game program stays silent.
template <typename T>
void DebugWrite(const T& value)
{
    // Tested at each call, so the functions stay registered in both builds. The endl flushes every
    // line, so a message is out before the script's next step runs.
    if (!IsGameBuild())
        std::cout << value << std::endl;
}

void DebugLine(const Vec3& from, const Vec3& to, const Vec3& colour)
{
    // The test comes before the renderer is looked up, so in the game program this does nothing
    // even when there is no renderer. Scripts have no say in DrawLine's last argument: it is fixed
    // to false.
    if (!IsGameBuild())
        ScriptGraphics("Debug.Line").DrawLine(from, to, colour, false);
}
}

// Four separate chains, each starting again from the global namespace. The functions look up the
// root or the renderer when a script calls them, so registration itself needs only the Lua state.
// The string given to ScriptRoot, ScriptGraphics or Scripts repeats the function's Lua name;
// rename both together.
void RegisterSystemBindings(lua_State* L)
{
    // No constructor is added here: a script gets its handle from System.LoadLevelAsync. Progress
    // holds back a tenth until the objects are loaded, so a stored 0.5 reads as 0.4.
    LuaBind::GetGlobalNamespace(L)
        .BeginClass<AsyncOperation>("AsyncOperation")
        .AddFunction("Progress", &AsyncOperation::GetProgress)
        .AddFunction("IfDone", &AsyncOperation::IfDone)
        .AddFunction("Proceed", &AsyncOperation::Proceed);

    // Resolution, full screen and terminate act only in the game program.
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("System")
        .AddFunction("GetResolution", [] { return ScriptGraphics("System.GetResolution").GetResolution(); })
        .AddFunction("SetResolution",
                     [](const Vec2& size) {
                         // The test sits inside the function, not around its registration: in the
                         // library a script's call finds a function that does nothing, where a
                         // missing one would be a call on nil.
                         if (IsGameBuild())
                             SetResolutionFromScript(ScriptRoot("System.SetResolution"), size);
                     })
        .AddFunction("GetSupportedResolution", &SupportedResolutions)
        .AddFunction("LoadLevel", &LoadLevel)
        .AddFunction("LoadLevelAsync", &LoadLevelAsync)
        .AddFunction("RestartLevel", &RestartLevel)
        .AddFunction("Pause", [] { ScriptRoot("System.Pause").Pause(); })
        .AddFunction("Unpause", [] { ScriptRoot("System.Unpause").Unpause(); })
        .AddFunction("SetFullScreen",
                     [](bool on) {
                         // GetFullScreen below makes the same test and answers false in the
                         // library without asking the root, so a script there that switches full
                         // screen on still reads back false.
                         if (IsGameBuild())
                             ScriptRoot("System.SetFullScreen").SetFullScreen(on);
                     })
        .AddFunction("GetFullScreen",
                     [] { return IsGameBuild() && ScriptRoot("System.GetFullScreen").GetFullScreen(); })
        .AddFunction("GetIfRangedBasedFog",
                     [] { return ScriptGraphics("System.GetIfRangedBasedFog").GetIfRangedBasedFog(); })
        .AddFunction("GetFogOperator", [] { return ScriptGraphics("System.GetFogOperator").GetFogOperator(); })
        .AddFunction("GetFogDensity", [] { return ScriptGraphics("System.GetFogDensity").GetFogDensity(); })
        .AddFunction("GetFogColour", [] { return ScriptGraphics("System.GetFogColour").GetFogColour(); })
        .AddFunction("SetIfRangedBasedFog",
                     [](bool on) { ScriptGraphics("System.SetIfRangedBasedFog").SetIfRangedBasedFog(on); })
        .AddFunction("SetFogOperator", [](int op) { ScriptGraphics("System.SetFogOperator").SetFogOperator(op); })
        .AddFunction("SetFogDensity",
                     [](float density) { ScriptGraphics("System.SetFogDensity").SetFogDensity(density); })
        .AddFunction("SetFogColour",
                     [](const Vec4& colour) { ScriptGraphics("System.SetFogColour").SetFogColour(colour); })
        .AddFunction("GetShadowsEnabled",
                     [] { return ScriptGraphics("System.GetShadowsEnabled").GetIfShadowsEnabled(); })
        .AddFunction("SetShadowsEnabled",
                     [](bool on) { ScriptGraphics("System.SetShadowsEnabled").SetIfShadowsEnabled(on); })
        .AddFunction("GetVFXEnabled", [] { return ScriptGraphics("System.GetVFXEnabled").GetIfVFXEnabled(); })
        .AddFunction("SetVFXEnabled", [](bool on) { ScriptGraphics("System.SetVFXEnabled").SetIfVFXEnabled(on); })
        .AddFunction("GetGamma", [] { return ScriptGraphics("System.GetGamma").GetGamma(); })
        .AddFunction("SetGamma", [](float gamma) { ScriptGraphics("System.SetGamma").SetGamma(gamma); })
        .AddFunction("SaveConfig", [] { ScriptRoot("System.SaveConfig").SaveConfigExported(); })
        .AddFunction("SaveSystem", [] { ScriptRoot("System.SaveSystem").SaveSystemExpored(); })
        .AddFunction("Terminate",
                     [] {
                         // In the library the script runs on past this call, so the lines after a
                         // Terminate must be fit to run.
                         if (IsGameBuild())
                             ScriptRoot("System.Terminate").Quit();
                     })
        .AddFunction("Serialize", [] { Scripts("System.Serialize").SerializeData(); })
        .AddFunction("Deserialize", [] { Scripts("System.Deserialize").DeserializeData(); })
        .AddFunction("SortCameras", [] { ScriptGraphics("System.SortCameras").SortCameras(); })
        .AddFunction("HideGUI", [] { ScriptGraphics("System.HideGUI").HideGUI(); })
        .AddFunction("UnhideGUI", [] { ScriptGraphics("System.UnhideGUI").UnhideGUI(); })
        .AddFunction("SetSkyboxTint", [](const Vec3& tint) { ScriptGraphics("System.SetSkyboxTint").SetSkyboxTint(tint); })
        .AddFunction("GetSkyboxTint", [] { return ScriptGraphics("System.GetSkyboxTint").GetSkyboxTint(); })
        .AddFunction("SetSkybox", [](const std::string& name, unsigned slot) {
            ScriptGraphics("System.SetSkybox").SetSkybox(name, slot);
        });

    // The time scale is set and read through the root's FRC, not kept per script, so a scale set
    // by one script is what the others get.
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Time")
        .AddFunction("DeltaTime", [] { return ScriptRoot("Time.DeltaTime").GetFRC().GetDeltaTime(); })
        .AddFunction("FixedDeltaTime", [] { return ScriptRoot("Time.FixedDeltaTime").GetFRC().GetFixedDeltaTime(); })
        .AddFunction("SetTimeScale", [](float scale) { ScriptRoot("Time.SetTimeScale").GetFRC().SetTimeScale(scale); })
        .AddFunction("GetTimeScale", [] { return ScriptRoot("Time.GetTimeScale").GetFRC().GetTimeScale(); });

    // DebugWrite is a template, so each entry names the instantiation whose address it takes.
    // Boolean goes through a lambda because the stream would print a bool as 1 or 0; it passes the
    // text "True" or "False" instead.
    LuaBind::GetGlobalNamespace(L)
        .BeginNamespace("Debug")
        .AddFunction("Message", &DebugWrite<std::string>)
        .AddFunction("Line", &DebugLine)
        .AddFunction("Float", &DebugWrite<float>)
        .AddFunction("Boolean", [](bool value) { DebugWrite(value ? "True" : "False"); })
        .AddFunction("Integer", &DebugWrite<int>)
        .AddFunction("Vec2", &DebugWrite<Vec2>)
        .AddFunction("Vec3", &DebugWrite<Vec3>)
        .AddFunction("Vec4", &DebugWrite<Vec4>);
}
}
