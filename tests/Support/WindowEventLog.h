/*
 * Turns window events into text lines, so that a test can compare what arrived, and in which
 * order, with a plain list of strings. Constructing the log subscribes one handler for each of ten
 * event types through a single listener. Each handler appends to the public lines while its event
 * is being delivered, so the order of the lines is the order of delivery.
 */
#pragma once

#include "System/Event/EventListener.h"
#include "System/Event/WindowEvents.h"
#include "Support/Lines.h"

#include <string>
#include <vector>

namespace OrvaneTest
{
// Writes every window event it receives as one line: "KeyDown 65", "Resize 800 600", ...
class WindowEventLog
{
public:
    explicit WindowEventLog(OrvaneEngine::EventManager* manager)
    {
        using namespace OrvaneEngine;
        // The registrations carry this object's address, so the log must stay where it was
        // constructed for as long as events can reach it.
        m_listener.Register(manager, this, &WindowEventLog::KeyDown);
        m_listener.Register(manager, this, &WindowEventLog::KeyUp);
        m_listener.Register(manager, this, &WindowEventLog::Char);
        m_listener.Register(manager, this, &WindowEventLog::Wheel);
        m_listener.Register(manager, this, &WindowEventLog::Resize);
        m_listener.Register(manager, this, &WindowEventLog::GainFocus);
        m_listener.Register(manager, this, &WindowEventLog::LoseFocus);
        m_listener.Register(manager, this, &WindowEventLog::Quit);
        m_listener.Register(manager, this, &WindowEventLog::DeviceChange);
        m_listener.Register(manager, this, &WindowEventLog::Drop);
    }

    Lines lines;

private:
    // Goes through unsigned char so that a code above 127 is logged as a positive number: 0x90
    // gives 144, where a signed char would give -112.
    static unsigned Code(char c) { return static_cast<unsigned char>(c); }
    void KeyDown(OrvaneEngine::WindowKeyDownEvent* e) { lines.push_back("KeyDown " + std::to_string(Code(e->m_keyCode))); }
    void KeyUp(OrvaneEngine::WindowKeyUpEvent* e) { lines.push_back("KeyUp " + std::to_string(Code(e->m_keyCode))); }
    void Char(OrvaneEngine::WindowCharInputEvent* e) { lines.push_back("Char " + std::to_string(Code(e->m_character))); }
    void Wheel(OrvaneEngine::WindowMouseWheelEvent* e) { lines.push_back("Wheel " + std::to_string(e->m_delta)); }
    void Resize(OrvaneEngine::WindowResizeEvent* e)
    {
        lines.push_back("Resize " + std::to_string(e->m_width) + " " + std::to_string(e->m_height));
    }
    void GainFocus(OrvaneEngine::WindowGainFocusEvent*) { lines.push_back("GainFocus"); }
    void LoseFocus(OrvaneEngine::WindowLoseFocusEvent*) { lines.push_back("LoseFocus"); }
    void Quit(OrvaneEngine::WindowQuitEvent*) { lines.push_back("Quit"); }
    void DeviceChange(OrvaneEngine::WindowDeviceChangeEvent*) { lines.push_back("DeviceChange"); }
    void Drop(OrvaneEngine::WindowDragFileEvent* e)
    {
        // The names are only valid inside the delivery.
        std::string line = "Drop";
        for (const std::string& path : e->m_drop->paths)
            line += " " + path;
        lines.push_back(line);
    }

    // Declared after lines, so it is destroyed first and lines is still whole while the listener
    // goes.
    OrvaneEngine::EventListener m_listener;
};
}
