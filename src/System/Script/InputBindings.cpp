// The Input namespace: keys, named inputs, the mouse and the gamepad of the root's Input,
// and the key-code constants.
#include "System/Script/ScriptBindings.h"

#include "Core/OEException.h"
#include "Core/Orvane.h"
#include "Core/Window.h"
#include "Platform/LuaBind/LuaBind.h"
#include "System/General/Gamepad.h"
#include "System/General/Input.h"
#include "System/Script/ScriptGlobals.h"

#include <array>
#include <cmath>
#include <string>

namespace OrvaneEngine
{
namespace
{
// The root's Input is looked up anew at every call instead of being captured at registration, so
// no binding holds a reference from the time the interface was built. The argument is the
// script-side name of the calling entry.
Input& In(const char* entry)
{
    return ScriptInput(entry);
}

// The engine's setters print a line and change nothing for a name that is not mapped; a
// script is told instead.
void SetMappedKey(const char* entry, void (Input::*set)(const std::string&, unsigned), const std::string& name,
                  unsigned key)
{
    // One body serves the four SetInputKey entries, which differ only in the member pointer they
    // pass. The map is searched before the setter runs, so an unknown name changes nothing: for
    // "Jump" the script gets "Input Jump is not mapped!".
    Input& input = In(entry);
    if (!input.GetInputMap().count(name))
        throw OEException(OEException::SCRIPT_ERROR, "Input " + name + " is not mapped!");
    (input.*set)(name, key);
}

// When vibration is switched off, the call returns quietly and the gamepad is not touched. Only
// the strength is tested for NaN; the duration is passed on as given.
void VibrateGamepad(float duration, float strength)
{
    Input& input = In("Input.VibrateGamepad");
    if (!input.GetVibrationAllowed())
        return;
    // A NaN strength would make the motor speed a conversion without a value.
    input.GetGamepad().Vibrate(duration, std::isnan(strength) ? 0.0f : strength);
}

// The mouse from the window's centre, y up.
Vec2 MouseScreen()
{
    // In a 1280 by 720 window, a mouse position of (1000, 100) gives (1000 - 640, 360 - 100) =
    // (360, 260). The halves are integer divisions, so a height of 721 also uses 360 and the
    // origin falls on a whole pixel.
    const char* entry = "Input.MouseScreen";
    Window& window = ScriptReached(ScriptRoot(entry).GetWindow(), entry, "window");
    const Vec2 mouse = In(entry).GetMousePos();
    const int halfWidth = window.GetWidth() / 2;
    const int halfHeight = window.GetHeight() / 2;
    return Vec2(mouse.x - static_cast<float>(halfWidth), static_cast<float>(halfHeight) - mouse.y);
}

// Digits, function keys and letters: the characters' and Windows' virtual-key codes.
struct KeyRun
{
    // The suffix after the prefix is worked out in AddKeyConstants from the first character, which
    // also tells the function keys from the other runs.
    const char* prefix;
    char first;
    unsigned firstCode;
    unsigned count;
};
// The runs give OE_0 to OE_9 as 48 to 57, OE_F1 to OE_F12 as 112 to 123, and OE_A to OE_Z as 65 to
// 90.
constexpr KeyRun kKeyRuns[] = {{"OE_", '0', 48, 10}, {"OE_F", '1', 112, 12}, {"OE_", 'A', 65, 26}};

// The size is the sum of the run counts, 10 + 12 + 26 = 48. A longer run without a larger array
// would write past the end during constant evaluation and fail to compile; a shorter one would
// leave zeros at the tail. The values are stored in an array because AddProperty is given their
// addresses.
constexpr std::array<unsigned, 48> kRunCodes = [] {
    std::array<unsigned, 48> codes{};
    unsigned i = 0;
    for (const KeyRun& run : kKeyRuns)
        for (unsigned k = 0; k < run.count; ++k)
            codes[i++] = run.firstCode + k;
    return codes;
}();

// Pairs a script name with a code that lies in static storage, so its address can be registered
// directly.
struct NamedKey
{
    const char* name;
    unsigned code;
};
constexpr NamedKey kSpecialKeys[] = {
    {"OE_ALT", 18},   {"OE_SHIFT", 16}, {"OE_BACK", 8},   {"OE_DELETE", 46}, {"OE_CTRL", 17}, {"OE_ESC", 27},
    {"OE_ENTER", 13}, {"OE_TAB", 9},    {"OE_LMB", 1},    {"OE_RMB", 2},     {"OE_MMB", 4},   {"OE_UP", 38},
    {"OE_DOWN", 40},  {"OE_LEFT", 37},  {"OE_RIGHT", 39}, {"OE_SPACE", 32},  {"OE_MINUS", 189},
};
// The codes come from GamepadCode, so these constants follow that definition and hold no numbers
// of their own.
constexpr NamedKey kGamepadKeys[] = {
    {"OE_GAMEPADLEFTSTICKX", GamepadCode::kLeftStickX},
    {"OE_GAMEPADLEFTSTICKY", GamepadCode::kLeftStickY},
    {"OE_GAMEPADRIGHTSTICKX", GamepadCode::kRightStickX},
    {"OE_GAMEPADRIGHTSTICKY", GamepadCode::kRightStickY},
    {"OE_GAMEPADLEFTTRIGGER", GamepadCode::kLeftTrigger},
    {"OE_GAMEPADRIGHTTRIGGER", GamepadCode::kRightTrigger},
    {"OE_GAMEPADDPADUP", GamepadCode::kDpadUp},
    {"OE_GAMEPADDPADDOWN", GamepadCode::kDpadDown},
    {"OE_GAMEPADDPADLEFT", GamepadCode::kDpadLeft},
    {"OE_GAMEPADDPADRIGHT", GamepadCode::kDpadRight},
    {"OE_GAMEPADSTART", GamepadCode::kStart},
    {"OE_GAMEPADBACK", GamepadCode::kBack},
    {"OE_GAMEPADLEFTTHUMB", GamepadCode::kLeftThumb},
    {"OE_GAMEPADRIGHTTHUMB", GamepadCode::kRightThumb},
    {"OE_GAMEPADLEFTSHOULDER", GamepadCode::kLeftShoulder},
    {"OE_GAMEPADRIGHTSHOULDER", GamepadCode::kRightShoulder},
    {"OE_GAMEPADA", GamepadCode::kA},
    {"OE_GAMEPADB", GamepadCode::kB},
    {"OE_GAMEPADX", GamepadCode::kX},
    {"OE_GAMEPADY", GamepadCode::kY},
};

// Walks the runs in the same order as the initializer of kRunCodes. The index i runs on across all
// of them while k restarts, which keeps each name beside its code; changing one loop means
// changing the other.
void AddKeyConstants(LuaBind::Namespace& input)
{
    unsigned i = 0;
    for (const KeyRun& run : kKeyRuns)
    {
        for (unsigned k = 0; k < run.count; ++k, ++i)
        {
            // A first character of '1' marks the function keys, whose numbers reach two digits and
            // so cannot come from counting up characters. With k = 9 the name is "OE_F10", i is 10
            // + 9 = 19, and the code is 112 + 9 = 121. The digit run starts at '0' and takes the
            // other branch, as do the letters.
            const std::string suffix = run.first == '1' ? std::to_string(k + 1) : std::string(1, char(run.first + k));
            // The joined name is a temporary that lasts for this call, but the value is registered
            // by address, so it must point into the static array and not at a local.
            input.AddProperty((run.prefix + suffix).c_str(), &kRunCodes[i]);
        }
    }
    // The loop variable has to be a reference: a copy would register the address of a local that
    // is gone after the iteration.
    for (const NamedKey& key : kSpecialKeys)
        input.AddProperty(key.name, &key.code);
    for (const NamedKey& key : kGamepadKeys)
        input.AddProperty(key.name, &key.code);
}
}

// Scripts get two families of key queries. The OnButton entries take the name of a mapped input,
// and the OnKey entries take a key code such as Input.OE_SPACE; both end in the same Input
// methods, chosen by argument type.
void RegisterInputBindings(lua_State* L)
{
    LuaBind::Namespace input = LuaBind::GetGlobalNamespace(L).BeginNamespace("Input");
    input.AddFunction("GetAxis", [](const std::string& name) { return In("Input.GetAxis").GetAxis(name); })
        .AddFunction("GetController", [] { return In("Input.GetController").IsGamepadConnected(); })
        .AddFunction("VibrateGamepad", &VibrateGamepad)
        .AddFunction("StopVibration", [] { In("Input.StopVibration").GetGamepad().StopVibrate(); })
        .AddFunction("OnButtonDown",
                     [](const std::string& name) { return In("Input.OnButtonDown").OnKeyDown(name); })
        .AddFunction("OnButtonUp", [](const std::string& name) { return In("Input.OnButtonUp").OnKeyUp(name); })
        .AddFunction("OnButtonPressed",
                     [](const std::string& name) { return In("Input.OnButtonPressed").OnKeyPressed(name); })
        .AddFunction("OnButtonReleased",
                     [](const std::string& name) { return In("Input.OnButtonReleased").OnKeyReleased(name); })
        .AddFunction("SetInputKeyPos",
                     [](const std::string& name, unsigned key) {
                         // The entry name is written out again because it is what the Input lookup
                         // receives; keep it equal to the registered name when copying an entry.
                         SetMappedKey("Input.SetInputKeyPos", &Input::SetInputMapPos, name, key);
                     })
        .AddFunction("SetInputKeyNeg",
                     [](const std::string& name, unsigned key) {
                         SetMappedKey("Input.SetInputKeyNeg", &Input::SetInputMapNeg, name, key);
                     })
        .AddFunction("SetInputKeyAltPos",
                     [](const std::string& name, unsigned key) {
                         SetMappedKey("Input.SetInputKeyAltPos", &Input::SetInputMapAltPos, name, key);
                     })
        .AddFunction("SetInputKeyAltNeg",
                     [](const std::string& name, unsigned key) {
                         SetMappedKey("Input.SetInputKeyAltNeg", &Input::SetInputMapAltNeg, name, key);
                     })
        .AddFunction("IsVibrate", [] { return In("Input.IsVibrate").GetVibrationAllowed(); })
        .AddFunction("SetVibrate", [](bool allowed) { In("Input.SetVibrate").SetVibrationAllowed(allowed); })
        .AddFunction("SetInvertY", [](bool invert) { In("Input.SetInvertY").SetInvertY(invert); })
        .AddFunction("IsInvertY", [] { return In("Input.IsInvertY").GetInvertY(); })
        .AddFunction("SetSensitivity", [](float value) { In("Input.SetSensitivity").SetSensitivity(value); })
        .AddFunction("GetSensitivity", [] { return In("Input.GetSensitivity").GetSensitivity(); })
        .AddFunction("GetMouseScreenNormalized",
                     [] { return In("Input.GetMouseScreenNormalized").GetMouseScreenNormalized(); })
        .AddFunction("OnKeyDown", [](unsigned key) { return In("Input.OnKeyDown").OnKeyDown(key); })
        .AddFunction("OnKeyUp", [](unsigned key) { return In("Input.OnKeyUp").OnKeyUp(key); })
        .AddFunction("HideCursor", [] { In("Input.HideCursor").DisplayCursor(false); })
        .AddFunction("ShowCursor", [] { In("Input.ShowCursor").DisplayCursor(true); })
        .AddFunction("OnKeyPressed", [](unsigned key) { return In("Input.OnKeyPressed").OnKeyPressed(key); })
        .AddFunction("OnKeyReleased", [](unsigned key) { return In("Input.OnKeyReleased").OnKeyReleased(key); })
        .AddFunction("MousePosition", [] { return In("Input.MousePosition").GetMousePos(); })
        .AddFunction("MouseScreen", &MouseScreen)
        .AddFunction("MouseDelta", [] { return In("Input.MouseDelta").GetMouseDelta(); })
        .AddFunction("FreezeMouse", [](bool freeze) { In("Input.FreezeMouse").SnapCursor(freeze); })
        .AddFunction("SetMouseWrap", [](bool wrap) { In("Input.SetMouseWrap").SetMouseWrap(wrap); })
        .AddFunction("MouseWheelDelta", [] { return In("Input.MouseWheelDelta").GetMouseWheelDelta(); });
    // The constants go into the same namespace as the functions, so a script writes
    // Input.OE_ENTER.
    AddKeyConstants(input);
}
}
