#pragma once

#include "Components/Component.h"
#include "Platform/LuaBind/LuaRef.h"
#include "System/Event/EventListener.h"
#include "System/Event/MemberFunctionHandler.h"
#include "System/Script/ScriptCallbacks.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace OrvaneEngine
{
class CollisionEnterEvent;
class CollisionEvent;
class CollisionExitEvent;
class CustomEvent;
class EventManager;
class GamepadConnectEvent;
class GamepadDisconnectEvent;
class MouseClickEvent;
class MouseDownEvent;
class MouseEnterEvent;
class MouseExitEvent;
class MouseOverEvent;
class MouseUpEvent;
class PauseEvent;
class PrivateCustomEvent;
class ResourceReadyEvent;
class ScriptComponent;
class ScriptManager;
class UnpauseEvent;
struct WindowCloseEvent;

// Defined in "System/Event/ScriptComponentHandler.h"; declared here so that no registration
// of a script component can use the general handler.
template <typename E>
class MemberFunctionHandler<ScriptComponent, E>;

// Gives a game object its Lua scripts: keeps the attached file names, loads them into the
// object's environment through the script manager, keeps per loaded script the references
// its callbacks are called through, runs them at the start of play and every frame, and
// forwards the events a script asked for. Main thread only.
//
// Every walk over the scripts goes by file name and sees the scripts loaded when it
// started; it stops after a call that cleared the scripts or destroyed the component.
class ScriptComponent : public Component
{
public:
    static constexpr unsigned kRegisteredEventCount = 20;
    using CallbackMap = std::map<std::string, ScriptCallbacks>;

    ScriptComponent();
    // Releases its references into Lua; touches neither the owner nor the script manager,
    // which may be gone by then.
    ~ScriptComponent() override;
    ScriptComponent(const ScriptComponent&) = delete;
    ScriptComponent& operator=(const ScriptComponent&) = delete;

    void Initialize() override {}
    void Destroy() override;
    // The settings document: "Scripts" and, kept as read, the rest of the record.
    json Serialize() const override;
    // Clears the scripts, then takes the attached list from "Scripts".
    void Deserialize(const json& record) override;
    void PostDeserialize() override;
    // Loads the attached scripts into a new environment (an object built from an
    // archetype); the library prints a failing script and goes on with the next.
    void PostDeserializeArchetype() override;
    // A run-time export carries no script data.
    json SerializeArchetype(bool runTime) const override { return runTime ? json() : Serialize(); }

    void SetScriptManager(ScriptManager* manager) { m_scriptManager = manager; }
    ScriptManager* GetScriptManager() const { return m_scriptManager; }
    // The attached names, in attachment order: what the level file saves.
    std::list<std::string>& GetScripts() { return m_scripts; }
    const std::list<std::string>& GetLoadedScripts() const { return m_loadedScripts; }
    const CallbackMap& GetCallbacks() const { return m_callbacks; }
    // A copy of the environment reference; nil without an environment.
    LuaBind::LuaRef GetEnvironment() const;

    // Attaches a script: in the editor only the name; while playing it is loaded too (its
    // chunk runs, not its Initialize).
    void AddScript(const std::string& name);
    // The library's attach while playing; the path is not used.
    void AddScriptPath(const std::string& path, const std::string& name);
    // Detaches the name; the loaded script runs on until the scripts are reloaded or cleared.
    void RemoveScript(const std::string& name);
    // The library's reload while playing: every attached script runs again into its table.
    void RefreshScripts();
    // The environment, made or reused, and every attached script loaded into it.
    void InitalizeScripts(ScriptManager* manager);
    // InitalizeScripts with the component's own manager, then the exposed variables.
    void InitializeS();
    // Every script's Initialize(); prints the first failure, then throws it.
    void CallInitFunction();
    void PostInitialize();
    // Every script's Update(dt, component).
    void Update(float dt);
    // Drops the loaded list and the object's environment; the callback records stay.
    void ClearScripts();
    // Drops the callback records too, and every reference into the Lua state.
    void CleanEnvironment();

    // Without a guard: every call subscribes once more.
    void RegisterForResourceReady();
    // Each subscribes once, however often it is called.
    void RegisterCollisionEnterEvent();
    void RegisterCollisionExitEvent();
    void RegisterCollisionEvent();
    void RegisterMouseUpEvent();
    void RegisterMouseDownEvent();
    void RegisterMouseOverEvent();
    void RegisterMouseExitEvent();
    void RegisterMouseEnterEvent();
    void RegisterMouseClickEvent();
    void RegisterCustomEvent();
    void RegisterPrivateCustomEvent();
    void RegisterPauseEvent();
    void RegisterUnpauseEvent();
    void RegisterGamepadConnectEvent();
    void RegisterGamepadDisconnectEvent();
    void RegisterWindowCloseEvent();
    const std::vector<bool>& GetRegisteredEvents() const { return m_registeredEvents; }

    // Each runs the matching callback of every script that defines it; a failing callback
    // is dropped and the next script runs. The event handed to a script is valid only
    // during its callback.
    void HandleCollisionEnterEvent(CollisionEnterEvent* event);
    void HandleCollisionStayEvent(CollisionEvent* event);
    void HandleCollisionExitEvent(CollisionExitEvent* event);
    void HandleMouseUpEvent(MouseUpEvent* event);
    void HandleMouseDownEvent(MouseDownEvent* event);
    void HandleMouseOverEvent(MouseOverEvent* event);
    void HandleMouseExitEvent(MouseExitEvent* event);
    void HandleMouseEnterEvent(MouseEnterEvent* event);
    void HandleMouseClickEvent(MouseClickEvent* event);
    // Only while the component is alive and enabled on an enabled object.
    void HandleCustomEvent(CustomEvent* event);
    void HandlePrivateCustomEvent(PrivateCustomEvent* event);
    void HandlePauseEvent(PauseEvent* event);
    void HandleUnpauseEvent(UnpauseEvent* event);
    void HandleGamepadConnect(GamepadConnectEvent* event);
    void HandleGamepadDisconnect(GamepadDisconnectEvent* event);
    // The library writes a failure to "ScriptError.txt" and goes on; the game program
    // reports it as the frame's script error and stops.
    void HandleWindowClose(WindowCloseEvent* event);
    void HandleResourceReadyEvent(ResourceReadyEvent* event);

    // Exposed variables come with the scripting data; until then these do nothing.
    void ReadExposeVariables(const std::string& /*name*/) {}
    void ReplaceExposeVariables(const std::string& /*name*/, const LuaBind::LuaRef& /*table*/) {}

private:
    // Loads one script into the environment and reads its callbacks; a failure throws
    // OEException SCRIPT_ERROR "<what> from <name>".
    void LoadScript(const std::string& name);
    // A new environment reference: the object's environment, made or reused. A failure is
    // the error of the script it is made for.
    void MakeEnvironment(ScriptManager* manager, const std::string& script);
    void MakeEnvironmentIfMissing(const std::string& script);
    // Calls call(name, record) for each script loaded when the walk starts whose entry is
    // a function, in name order; stops after a call that changed the epoch.
    template <typename Call>
    void ForEachScript(ScriptCallbacks::Entry entry, Call&& call);
    // Empties the callback map; during a walk its records are kept until the walk ends.
    void DropCallbacks();
    // Every script's callback without an argument, or with the event; failures dropped.
    void Notify(ScriptCallbacks::Entry entry);
    template <typename E>
    void Notify(ScriptCallbacks::Entry entry, E* event);
    template <typename E>
    void Subscribe(unsigned flag, EventManager* manager, void (ScriptComponent::*handler)(E*));
    EventManager* OwnEvents() const;
    EventManager* SystemEvents() const;
    bool IsPlaying() const;
    // The script an environment is made for first, whose error a failure to make it is.
    std::string FirstScript() const;

    // What every frame reads comes first, beside the base's flags, in two cache lines.
    // This component as a script sees it, made with the environment: no frame allocates it.
    LuaBind::LuaRef m_self;
    // Scripts loaded so far: the serial of the next record.
    unsigned m_loads = 0;
    // Moves on whenever the scripts are cleared or the component is destroyed, so that a
    // walk knows its records are gone.
    unsigned m_epoch = 0;
    unsigned m_walks = 0;
    CallbackMap m_callbacks;
    ScriptManager* m_scriptManager = nullptr;
    // Maps emptied during a walk, whose records a call may still be running from.
    std::vector<CallbackMap> m_retired;
    std::shared_ptr<LuaBind::LuaRef> m_environment;
    std::list<std::string> m_scripts;
    std::list<std::string> m_loadedScripts;
    std::vector<bool> m_registeredEvents;
    EventListener m_listener;
    json m_record;
};
}
