#pragma once

#include "Platform/PlatformHandles.h"
#include "Platform/WindowMessage.h"
#include "Platform/WindowMessageTranslator.h"

#include <functional>
#include <string>
#include <vector>

namespace OrvaneEngine
{
// The platform's top-level window: creation, appearance, size, full-screen display modes,
// buffer swaps, the renderer's GL context slot and the messages the window receives. It
// holds the platform's event queue from construction, so messages can be pumped before a
// window exists, and its video system from the first creation on; the window and both go
// with the object. Main thread only.
class PlatformWindow
{
public:
    struct Style
    {
        bool resizable = false;
        bool borderless = false;
    };

    PlatformWindow();
    ~PlatformWindow();
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    // Brings the video system up once; false without a display.
    bool StartVideo();
    // A hidden window whose pixel format suits the renderer: 24 colour bits, 16 depth bits,
    // double-buffered, for a 4.0 compatibility-profile context. False with the platform's
    // reason in error.
    bool Create(const std::string& title, int width, int height, Style style, std::string& error);
    // Null before Create.
    WindowHandle GetHandle() const { return m_window; }

    // Shows the window, raises it and gives it the focus.
    void Show();
    void Hide();
    void Minimize();
    void SetTitle(const std::string& title);
    void SetIcon(IconHandle icon);
    void SetStyle(Style style);
    void SetSize(int width, int height);
    void SetPosition(int x, int y);
    // 0 x 0 without a window.
    void GetClientSize(int& width, int& height) const;
    // The display switches to width x height (keeping the depth and rate of its first mode)
    // and the window covers it.
    void EnterFullScreen(int width, int height);
    // The display's own mode again, the window an ordinary one.
    void LeaveFullScreen();
    // Mouse events keep coming while a button is held outside the window.
    void CaptureMouse(bool capture);
    void Present();

    // The renderer's GL context slot. The context MakeGLContext creates lives as long as the
    // window, so GL objects can still be freed while the engine shuts down; one stored here
    // by someone else stays theirs.
    GLContextHandle& GetGLContext() { return m_glContext; }
    // Makes the slot's context current, creating it first (see PlatformGLContext) when the
    // slot is empty; false when the window has none to give.
    bool MakeGLContext();

    // Hands the messages of every waiting platform event to handle, one event at a time,
    // so what handling one message causes is seen before the next event is read. Events of
    // other windows are passed over.
    void PollMessages(const std::function<void(const WindowMessage&)>& handle);

private:
    bool m_eventsUp;
    bool m_videoUp = false;
    WindowHandle m_window = nullptr;
    GLContextHandle m_glContext = nullptr;
    GLContextHandle m_ownGLContext = nullptr;
    WindowMessageTranslator m_translator;
};
}
