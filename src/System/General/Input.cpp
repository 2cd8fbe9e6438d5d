/*
 * Turns keyboard events, pad readings and cursor positions into key states, smoothed named axes
 * and mouse movement. Window events write m_currentKeys as they arrive; an enabled Update copies
 * that table to m_previousKeys, refreshes the pad, measures the mouse and moves the axes. Pressed
 * and released tests compare the two tables, and named queries reach them through the codes in
 * m_inputMap. A recording samples the axis values by time, and a replay writes them back over the
 * live ones.
 */
#include "System/General/Input.h"

#include "Core/Profiler.h"
#include "Core/SettingsEntry.h"
#include "Core/Window.h"
#include "System/Event/EventManager.h"
#include "System/Event/GamepadEvents.h"
#include "System/Event/WindowEvents.h"
#include "System/GameObjects/GameObjectFactory.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>

namespace OrvaneEngine
{
namespace
{
// Neither 0 nor 1, so while the no-key entry holds it, an unbound slot fails the named down and up
// tests, which compare with exactly 1 and 0.
constexpr float kNoKeyState = 2.0f;
constexpr float kDeadZone = 0.3f;

void NotMapped(std::string const& name)
{
    std::cout << "Input " << name << " is not mapped!" << std::endl;
}
}

Input::Input() : Input(Clock::Steady(), CursorDevice::System(), DefaultGamepadBackend()) {}

// Members are set in declaration order, so m_recordStart reads the parameter because m_clock is
// not set yet. m_gamepad keeps the address of m_currentKeys, so that table must stay where it is.
Input::Input(Clock& clock, CursorDevice& cursor, GamepadBackend& gamepads, KeyboardDevice& keyboard)
    : m_recordStart(clock.Now()), m_replayCursor(m_recordedInputs.end()),
      m_gamepad(m_currentKeys, kDeadZone, kDeadZone, gamepads), m_clock(&clock), m_cursor(&cursor),
      m_keyboard(&keyboard)
{
    m_gamepad.CheckConnection();
    m_currentKeys[kNoKey] = kNoKeyState;
    // Last frame's table agrees, so no named input is "pressed" through the no-key code
    // before the first update.
    m_previousKeys[kNoKey] = kNoKeyState;
}

void Input::ConnectInputToWindow(::Window& window)
{
    m_listener.Clear();
    m_window = &window;
    EventManager* manager = window.GetEventManager();
    m_listener.Register(manager, this, &Input::HandleWindowKeyDownEvent);
    m_listener.Register(manager, this, &Input::HandleWindowKeyUpEvent);
    m_listener.Register(manager, this, &Input::HandleWindowMouseWheelEvent);
    m_listener.Register(manager, this, &Input::HandleWindowDeviceChangeEvent);
}

void Input::HandleWindowKeyDownEvent(WindowKeyDownEvent* event)
{
    // The entry is created even while input is disabled, which puts the code in the table for
    // UpdateKeyState. The cast keeps it within 0..255.
    float& state = m_currentKeys[static_cast<unsigned char>(event->m_keyCode)];
    if (m_enabled)
        state = 1.0f;
}

void Input::HandleWindowKeyUpEvent(WindowKeyUpEvent* event)
{
    float& state = m_currentKeys[static_cast<unsigned char>(event->m_keyCode)];
    if (m_enabled)
        state = 0.0f;
}

void Input::HandleWindowMouseWheelEvent(WindowMouseWheelEvent* event)
{
    m_wheelDelta = event->m_delta;
}

void Input::HandleWindowDeviceChangeEvent(WindowDeviceChangeEvent*)
{
    m_gamepad.ListenForGamepad();
}

// Anything but 0 is enough here, so a trigger at 0.4 counts as down, while the named version wants
// exactly 1. A code never seen is added at 0 and reads as up.
bool Input::OnKeyDown(unsigned code) { return m_currentKeys[code] != 0.0f; }
bool Input::OnKeyUp(unsigned code) { return m_currentKeys[code] == 0.0f; }

bool Input::OnKeyPressed(unsigned code)
{
    return m_currentKeys[code] == 1.0f && m_previousKeys[code] == 0.0f;
}

bool Input::OnKeyReleased(unsigned code)
{
    return m_currentKeys[code] == 0.0f && m_previousKeys[code] == 1.0f;
}

InputKey* Input::FindMapped(std::string const& name)
{
    const auto found = m_inputMap.find(name);
    if (found == m_inputMap.end())
    {
        NotMapped(name);
        return nullptr;
    }
    return &found->second;
}

// One matching code is enough and ends the search. Looking up a code missing from either table
// adds it at 0.
template <typename Test>
bool Input::AnyMappedKey(std::string const& name, Test test)
{
    const InputKey* key = FindMapped(name);
    if (key == nullptr)
        return false;
    for (unsigned code : {key->pos, key->neg, key->altPos, key->altNeg})
        if (test(m_currentKeys[code], m_previousKeys[code]))
            return true;
    return false;
}

bool Input::OnKeyDown(std::string const& name)
{
    return AnyMappedKey(name, [](float current, float) { return current == 1.0f; });
}

bool Input::OnKeyUp(std::string const& name)
{
    return AnyMappedKey(name, [](float current, float) { return current == 0.0f; });
}

bool Input::OnKeyPressed(std::string const& name)
{
    // An analog axis that grows counts as pressed.
    return AnyMappedKey(name, [](float current, float previous) {
        // A trigger going 0.2, 0.5, 0.7 passes on both steps. With 2 in both tables an unbound
        // slot has not grown and fails.
        return current > 0.0f && current > previous;
    });
}

bool Input::OnKeyReleased(std::string const& name)
{
    return AnyMappedKey(name, [](float current, float previous) {
        return current == 0.0f && previous == 1.0f;
    });
}

float Input::GetAxis(std::string const& name)
{
    return m_inputMap[name].value;
}

void Input::SetInputMapPos(std::string const& name, unsigned code)
{
    if (InputKey* key = FindMapped(name))
        key->pos = code;
}

void Input::SetInputMapNeg(std::string const& name, unsigned code)
{
    if (InputKey* key = FindMapped(name))
        key->neg = code;
}

void Input::SetInputMapAltPos(std::string const& name, unsigned code)
{
    if (InputKey* key = FindMapped(name))
        key->altPos = code;
}

void Input::SetInputMapAltNeg(std::string const& name, unsigned code)
{
    if (InputKey* key = FindMapped(name))
        key->altNeg = code;
}

bool Input::InputMapGamePad(InputKey& key)
{
    if (!IsGamepadConnected())
        return false;
    // The six axis codes are consecutive, so the loop can count through them. The first one bound,
    // in code order, decides: at 0 it hands the entry back to the keys, even if a later axis is
    // bound too.
    for (unsigned axis = GamepadCode::kLeftStickX; axis <= GamepadCode::kRightTrigger; ++axis)
    {
        if (key.pos != axis && key.altPos != axis && key.neg != axis && key.altNeg != axis)
            continue;
        const float state = m_currentKeys[axis];
        if (state == 0.0f)
            return false;
        key.value = state;
        return true;
    }
    return false;
}

void Input::UpdateKeyState()
{
    const KeyboardDevice::KeySet down = m_keyboard->GetHeldKeys();
    for (auto& [code, state] : m_currentKeys)
    {
        if (code < 256)
            state = down[code] ? 1.0f : 0.0f;
    }
}

Vec2 Input::GetMouseScreenNormalized()
{
    return Vec2(((m_mousePos.x / m_screenSize.x) - 0.5f) * 2.0f,
                ((m_mousePos.y / m_screenSize.y) - 0.5f) * 2.0f);
}

void Input::SetScreenPosition(Vec2 const& offset, Vec2 const& size)
{
    m_screenOffset = offset;
    m_screenSize = size;
}

void Input::DisplayCursor(bool show)
{
    m_cursor->ShowCursor(show);
    m_showCursor = show;
}

void Input::ToggleInputSystem(bool enabled)
{
    m_enabled = enabled;
    if (enabled)
        return;
    for (auto& entry : m_currentKeys)
        entry.second = 0.0f;
    // Zeroed as well, or a key held at this moment would go from 1 to 0 and count as released.
    for (auto& entry : m_previousKeys)
        entry.second = 0.0f;
}

void Input::UpdateGamepad(float dt)
{
    // Read before Refresh, which sets the flag on success; comparing the two queues one event per
    // change instead of one per frame.
    const bool wasConnected = m_gamepad.IsConnected();
    EventManager* events = m_factory ? m_factory->GetSystemEventManager() : nullptr;
    if (m_gamepad.Refresh())
    {
        m_gamepad.Update(dt);
        if (!wasConnected && events)
            events->QueueEvent<GamepadConnectEvent>();
    }
    else if (wasConnected)
    {
        // Refresh has already dropped the port but leaves this flag set, so without this line the
        // disconnect event would be queued again next frame.
        m_gamepad.SetConnected(false);
        if (events)
            events->QueueEvent<GamepadDisconnectEvent>();
    }
}

void Input::RumbleController(float duration)
{
    m_gamepad.Vibrate(duration, 1.0f);
}

bool Input::ClientToRectangle(int screenX, int screenY, Vec2& position)
{
    if (m_window == nullptr || !m_cursor->ScreenToClient(m_window->GetHWND(), screenX, screenY))
        return false;
    const float windowHeight = m_window->GetHeight();
    position.x = static_cast<float>(screenX) - m_screenOffset.x;
    // Measures y upwards from the rectangle's lower edge. With a window height of 1080, an offset
    // of 100 and a size of 800, client y 900 gives 180 - 180 = 0 and client y 100 gives 980 - 180
    // = 800.
    position.y = (windowHeight - static_cast<float>(screenY)) -
                 (windowHeight - m_screenOffset.y - m_screenSize.y);
    return true;
}

void Input::UpdateMouse()
{
    int x = 0, y = 0;
    Vec2 position;
    if (m_cursor->GetScreenPosition(x, y) && ClientToRectangle(x, y, position))
    {
        m_mouseDelta = position - m_mousePos;
        m_mousePos = position;
        if (m_snapCursor && m_window)
        {
            // The window's centre when its client area starts at the screen origin.
            const int centreX = m_window->GetWidth() / 2;
            const int centreY = m_window->GetHeight() / 2;
            // The position is then read back at the centre, so the next delta measures only new
            // movement and not this jump.
            m_cursor->SetScreenPosition(centreX, centreY);
            if (ClientToRectangle(centreX, centreY, position))
                m_mousePos = position;
        }
    }

    int right = 0, bottom = 0;
    if (!g_mouseWrap || !m_cursor->GetDesktopSize(right, bottom) ||
        !m_cursor->GetScreenPosition(x, y))
        return;
    bool wrappedX = false, wrappedY = false, rightEdge = false, bottomEdge = false;
    // On a desktop 1920 wide, x above 1910 lands on 11 and x below 11 lands on 1909. Both targets
    // lie outside the trigger zones, so the cursor does not bounce straight back.
    if (x > right - 10)
    {
        x = 11;
        wrappedX = rightEdge = true;
    }
    else if (x < 11)
    {
        x = right - 11;
        wrappedX = true;
    }
    if (y > bottom - 10)
    {
        y = 11;
        wrappedY = bottomEdge = true;
    }
    else if (y < 11)
    {
        y = bottom - 11;
        wrappedY = true;
    }
    if (!wrappedX && !wrappedY)
        return;
    m_cursor->SetScreenPosition(x, y);
    if (ClientToRectangle(x, y, position))
        m_mousePos = position;
    // Only an axis that wrapped gets the jump; the other keeps what was measured.
    if (wrappedX)
        m_mouseDelta.x = rightEdge ? 10.0f : -10.0f;
    if (wrappedY)
        m_mouseDelta.y = bottomEdge ? 10.0f : -10.0f;
}

float Input::SecondsSinceRecordStart() const
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(m_clock->Now() - m_recordStart);
    return static_cast<float>(ns.count()) / 1e9f;
}

void Input::Update(float dt)
{
    if (!m_recording && m_recordRequested)
    {
        // Clearing destroys the samples m_replayCursor may point at, so it moves to the end, which
        // also stops a running replay below. The request flag stays set until EndRecord;
        // m_recording keeps this block from running again.
        m_recordedInputs.clear();
        m_replayCursor = m_recordedInputs.end();
        m_recording = true;
        m_recordStart = m_clock->Now();
    }

    bool sectionOpen = false;
    if (m_enabled)
    {
        // Must come before UpdateGamepad writes the new pad values, or both tables would agree and
        // no pad press or release would show.
        for (const auto& [code, state] : m_currentKeys)
            m_previousKeys[code] = state;

        UpdateGamepad(dt);
        if (m_profiler)
        {
            m_profiler->BeginSection<Input>("UpdateInputMap");
            sectionOpen = true;
        }
        m_wheelDelta = 0;
        UpdateMouse();

        if (m_recording)
        {
            // Taken before the axes move below. Two frames with the same float time share one
            // sample, and EndRecord then keeps the later value of each name.
            auto& sample = m_recordedInputs[SecondsSinceRecordStart()];
            for (const auto& [name, key] : m_inputMap)
                sample.emplace_back(name, key.value);
        }

        for (auto& [name, key] : m_inputMap)
        {
            if (InputMapGamePad(key))
                continue;
            const bool posDown = m_currentKeys[key.pos] == 1.0f || m_currentKeys[key.altPos] == 1.0f;
            const bool negDown = m_currentKeys[key.neg] == 1.0f || m_currentKeys[key.altNeg] == 1.0f;
            // A weight of 4 at dt 0.016 moves 0.064 a frame, so going from 0 to 1 takes a quarter
            // of a second.
            const float step = key.weight * dt;
            // Opposite keys hold the value. With none held it falls back towards 0, and anything
            // within one step, such as 0.05 with a step of 0.064, becomes 0 so it cannot swing
            // around it.
            if (posDown && negDown)
                key.value = std::clamp(key.value, -1.0f, 1.0f);
            else if (posDown)
                key.value = std::clamp(key.value + step, -1.0f, 1.0f);
            else if (negDown)
                key.value = std::clamp(key.value - step, -1.0f, 1.0f);
            else if (key.value > step)
                key.value -= step;
            else if (key.value < -step)
                key.value += step;
            else
                key.value = 0.0f;
        }
    }

    if (m_replaying)
    {
        // Comes after the axes so replayed values win, and outside the enabled check so a replay
        // also runs with input disabled. Samples older than t are applied in order, so after a
        // long frame the latest wins. The replay ends on the Update after its last sample.
        const float t = SecondsSinceRecordStart();
        if (m_replayCursor == m_recordedInputs.end())
            m_replaying = false;
        else
        {
            for (; m_replayCursor != m_recordedInputs.end() && t > m_replayCursor->first;
                 ++m_replayCursor)
            {
                for (const auto& [name, value] : m_replayCursor->second)
                    m_inputMap[name].value = value;
            }
        }
    }

    // Closed only when opened this frame: a disabled frame must not add to the section.
    if (sectionOpen)
        m_profiler->EndSection<Input>("UpdateInputMap");
}

void Input::StartRecord()
{
    m_recordRequested = true;
}

json Input::EndRecord()
{
    m_recording = false;
    m_recordRequested = false;
    json doc = json::object();
    doc["Inputs"] = static_cast<unsigned>(m_recordedInputs.size());
    json& record = doc["InputRecord"] = json::object();
    unsigned index = 0;
    for (const auto& [time, samples] : m_recordedInputs)
    {
        json& entry = record[std::to_string(index++)] = json::object();
        entry["Time"] = time;
        for (const auto& [name, value] : samples)
            entry[name] = value;
    }
    return doc;
}

void Input::ReplayRecord(json const& doc)
{
    // Both use m_recordedInputs and m_recordStart, so a recording ends before a replay begins; its
    // JSON is discarded.
    if (m_recording)
        EndRecord();

    // Filled apart from m_recordedInputs, so a refused document leaves the stored samples and any
    // running replay as they were.
    Recording samples;
    try
    {
        const unsigned count = doc.at("Inputs").get<unsigned>();
        const json& record = doc.at("InputRecord");
        for (unsigned i = 0; i < count; ++i)
        {
            const json& entry = record.at(std::to_string(i));
            std::vector<std::pair<std::string, float>> values;
            for (const auto& [name, key] : m_inputMap)
            {
                const auto found = entry.find(name);
                if (found != entry.end())
                    values.emplace_back(name, found->get<float>());
            }
            // A later sample at the same time replaces the earlier one.
            samples[entry.at("Time").get<float>()] = std::move(values);
        }
    }
    catch (const json::exception& e)
    {
        std::cout << "Input Error : invalid input recording (" << e.what() << ")" << std::endl;
        return;
    }

    m_recordStart = m_clock->Now();
    m_recordedInputs = std::move(samples);
    m_replaying = true;
    // Set after the move, because the old iterator pointed into the contents just replaced.
    m_replayCursor = m_recordedInputs.begin();
}

void Input::SerializeSystem(json& doc) const
{
    std::size_t i = 0;
    for (const auto& [name, key] : m_inputMap)
    {
        doc["Input" + std::to_string(i++)] = name;
        doc[name + ".pos"] = key.pos;
        doc[name + ".neg"] = key.neg;
        doc[name + ".apos"] = key.altPos;
        doc[name + ".aneg"] = key.altNeg;
        doc[name + ".weight"] = key.weight;
    }
    // Ends the list. Saving three inputs over a document that held five makes Input3 null, so
    // loading stops there and ignores the old Input4.
    doc["Input" + std::to_string(i)] = nullptr;
}

void Input::DeserializeSystem(json const& doc)
{
    if (!doc.is_object())
        return;
    // A missing or null slot ends the list; a slot of the wrong type is only skipped, so the ones
    // after it still load.
    for (std::size_t i = 0;; ++i)
    {
        const std::string slot = "Input" + std::to_string(i);
        const auto found = doc.find(slot);
        if (found == doc.end() || found->is_null())
            break;
        if (!found->is_string())
        {
            SettingsEntry::Drop(SettingsEntry::Quoted(slot), "it is not a name");
            continue;
        }
        const std::string& name = found->get_ref<const std::string&>();
        // Kept only whole: a half-read entry would be saved back with keys of no one's choosing.
        InputKey key;
        std::string why;
        // Once why is set the remaining reads do nothing, so the message names the first field
        // that failed.
        auto read = [&](const char* suffix, auto parse, auto& out) {
            if (!why.empty())
                return;
            const std::string field = name + suffix;
            const auto value = doc.find(field);
            if (value == doc.end())
                why = SettingsEntry::Quoted(field) + " is missing";
            else if (const auto parsed = parse(*value))
                out = *parsed;
            else
                why = SettingsEntry::Quoted(field) + " " + SettingsEntry::Shown(*value) + " cannot be used";
        };
        read(".pos", SettingsEntry::Unsigned, key.pos);
        read(".neg", SettingsEntry::Unsigned, key.neg);
        read(".apos", SettingsEntry::Unsigned, key.altPos);
        read(".aneg", SettingsEntry::Unsigned, key.altNeg);
        read(".weight", SettingsEntry::Float, key.weight);
        if (!why.empty())
        {
            SettingsEntry::Drop("input " + SettingsEntry::Quoted(name), why);
            continue;
        }
        // Replaces an entry of the same name, its value going back to 0; mapped names the document
        // lacks stay.
        m_inputMap[name] = key;
    }
}
}
