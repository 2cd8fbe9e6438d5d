/*
 * Owns one SDL window, the OpenGL context made for it and its references to the SDL subsystems
 * behind them. The constructor starts events alone; Create brings up video, sets the pixel format
 * and makes a hidden window, after which MakeGLContext, Show and Present can work. The calls that
 * change the window do nothing while m_window is null. PollMessages drains SDL's queue, has
 * m_translator turn each event into messages and passes these on in order.
 */
#include "Platform/PlatformWindow.h"

#include "Platform/PlatformGLContext.h"
#include "Platform/SdlHandles.h"

#include <SDL.h>

#include <algorithm>

namespace OrvaneEngine
{
PlatformWindow::PlatformWindow() : m_eventsUp(SDL_InitSubSystem(SDL_INIT_EVENTS) == 0) {}

PlatformWindow::~PlatformWindow()
{
    // The context is destroyed only if it was made here and is still the current entry in
    // m_glContext. It goes before the window it was made on, and the subsystems go last.
    if (m_ownGLContext != nullptr && m_glContext == m_ownGLContext)
        PlatformGLContext::Destroy(m_ownGLContext);
    if (m_window != nullptr)
        SDL_DestroyWindow(ToSdl(m_window));
    // Each quit pairs with one successful start, because SDL counts them; an extra one could take
    // video away from another holder.
    if (m_videoUp)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (m_eventsUp)
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

bool PlatformWindow::StartVideo()
{
    // Video is started at most once per object, to match the single quit in the destructor. After
    // a failure the next call tries again.
    if (!m_videoUp)
        m_videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return m_videoUp;
}

bool PlatformWindow::Create(const std::string& title, int width, int height, Style style,
                            std::string& error)
{
    if (!StartVideo())
    {
        error = SDL_GetError();
        return false;
    }
    // SDL takes the pixel format before the window exists. The compatibility profile is what
    // SOIL and the renderer's fixed-function calls need.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // PlatformGLContext::Create asks for the same version and profile, so change both places
    // together.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);

    // The window stays hidden until Show. The OpenGL flag has to be given here for a context to be
    // made on it later.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (style.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (style.borderless)
        flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* window = SDL_CreateWindow(title.c_str(), 0, 0, width, height, flags);
    if (window == nullptr)
    {
        error = SDL_GetError();
        return false;
    }
    m_window = FromSdl(window);
    return true;
}

void PlatformWindow::Show()
{
    if (m_window == nullptr)
        return;
    SDL_ShowWindow(ToSdl(m_window));
    SDL_RaiseWindow(ToSdl(m_window));
}

void PlatformWindow::Hide()
{
    if (m_window != nullptr)
        SDL_HideWindow(ToSdl(m_window));
}

void PlatformWindow::Minimize()
{
    if (m_window != nullptr)
        SDL_MinimizeWindow(ToSdl(m_window));
}

void PlatformWindow::SetTitle(const std::string& title)
{
    if (m_window != nullptr)
        SDL_SetWindowTitle(ToSdl(m_window), title.c_str());
}

void PlatformWindow::SetIcon(IconHandle icon)
{
    if (m_window != nullptr && icon != nullptr)
        SDL_SetWindowIcon(ToSdl(m_window), ToSdl(icon));
}

void PlatformWindow::SetStyle(Style style)
{
    if (m_window == nullptr)
        return;
    SDL_SetWindowResizable(ToSdl(m_window), style.resizable ? SDL_TRUE : SDL_FALSE);
    // SDL asks whether there is a border, the opposite of borderless, so the values are swapped.
    SDL_SetWindowBordered(ToSdl(m_window), style.borderless ? SDL_FALSE : SDL_TRUE);
}

void PlatformWindow::SetSize(int width, int height)
{
    if (m_window != nullptr)
        SDL_SetWindowSize(ToSdl(m_window), width, height);
}

void PlatformWindow::SetPosition(int x, int y)
{
    if (m_window != nullptr)
        SDL_SetWindowPosition(ToSdl(m_window), x, y);
}

void PlatformWindow::GetClientSize(int& width, int& height) const
{
    // Without a window both sizes come back as 0.
    width = height = 0;
    if (m_window != nullptr)
        SDL_GetWindowSize(ToSdl(m_window), &width, &height);
}

void PlatformWindow::EnterFullScreen(int width, int height)
{
    if (m_window == nullptr)
        return;
    SDL_Window* window = ToSdl(m_window);
    SDL_DisplayMode mode{};
    // SDL gives a negative index on failure; display 0 is used then.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    // Only the pixel format and refresh rate of this mode are kept, with the desktop's mode as the
    // fallback source. Asking for 1280 by 720 when the first mode is 1920 by 1080 at 60 Hz
    // requests 1280 by 720 at 60 Hz.
    if (SDL_GetDisplayMode(display, 0, &mode) != 0)
        SDL_GetDesktopDisplayMode(display, &mode);
    mode.w = width;
    mode.h = height;
    // The mode is set before the switch, so that full screen starts in the requested size.
    SDL_SetWindowDisplayMode(window, &mode);
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
}

void PlatformWindow::LeaveFullScreen()
{
    if (m_window != nullptr)
        SDL_SetWindowFullscreen(ToSdl(m_window), 0);
}

void PlatformWindow::CaptureMouse(bool capture)
{
    // SDL_CaptureMouse takes no window; the test only makes sure that this object has one.
    if (m_window != nullptr)
        SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

bool PlatformWindow::MakeGLContext()
{
    // A context already in m_glContext is reused, whoever made it. One made here is also noted in
    // m_ownGLContext, which the destructor checks. Without a window Create gives null, and the
    // result is false.
    if (m_glContext == nullptr)
        m_glContext = m_ownGLContext = PlatformGLContext::Create(m_window);
    return m_glContext != nullptr && PlatformGLContext::MakeCurrent(m_window, m_glContext);
}

void PlatformWindow::Present()
{
    if (m_window != nullptr)
        SDL_GL_SwapWindow(ToSdl(m_window));
}

void PlatformWindow::PollMessages(const std::function<void(const WindowMessage&)>& handle)
{
    if (!m_eventsUp)
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        // Its own list: a handler may pump messages again.
        std::vector<WindowMessage> messages;
        // Events can be polled without a window; the id is then 0, which SDL gives to no window.
        // It is looked up for each event, so a window made by a handler counts from the next event
        // on.
        m_translator.Translate(event, m_window != nullptr ? SDL_GetWindowID(ToSdl(m_window)) : 0,
                               messages);
        for (const WindowMessage& message : messages)
            handle(message);
    }
}
}
