#include "Core/Window.h"

#include "Platform/PlatformDialogs.h"
#include "Platform/PlatformDisplay.h"
#include "Platform/PlatformPath.h"
#include "System/Event/WindowEvents.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>

using namespace OrvaneEngine;

namespace
{
// What a Win32 style asks of the platform window.
Uint32 StyleFlags(unsigned style)
{
    Uint32 flags = 0;
    if (style & Window::kStyleThickFrame)
        flags |= SDL_WINDOW_RESIZABLE;
    if ((style & Window::kStylePopup) && (style & Window::kStyleCaption) != Window::kStyleCaption)
        flags |= SDL_WINDOW_BORDERLESS;
    return flags;
}
}

Window::Window(InstanceHandle instance, int showCommand, short width, short height)
    : m_width(width), m_height(height), m_instance(instance), m_showCommand(showCommand),
      m_eventsUp(SDL_InitSubSystem(SDL_INIT_EVENTS) == 0)
{
}

Window::~Window()
{
    // The device context is the window this object created, whatever SetHWND stored since.
    if (m_deviceContext != nullptr)
        SDL_DestroyWindow(m_deviceContext);
    if (m_videoUp)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (m_eventsUp)
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

int Window::CreateWindowInstance()
{
    if (m_window != nullptr)
    {
        std::cout << "Window Error : Window already exists!" << std::endl;
        return 0;
    }
    RegisterWindowClass();
    return InitializeWindow();
}

unsigned short Window::RegisterWindowClass()
{
    if (!m_videoUp)
        m_videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    return m_videoUp ? 1 : 0;
}

int Window::InitializeWindow()
{
    if (!m_videoUp)
    {
        std::cout << "Window Error : " << SDL_GetError() << std::endl;
        return 0;
    }

    // SDL takes the pixel format before the window exists: 24 colour bits, 16 depth bits,
    // double-buffered; the renderer's context is 4.0 with the compatibility profile, which
    // SOIL and the renderer's fixed-function calls need.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);

    SDL_Window* window = SDL_CreateWindow(m_title.c_str(), 0, 0, m_width, m_height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | StyleFlags(m_style));
    if (window == nullptr)
    {
        std::cout << "Window Error : " << SDL_GetError() << std::endl;
        return 0;
    }
    m_window = window;
    m_deviceContext = window;
    if (m_icon != nullptr)
        SDL_SetWindowIcon(window, m_icon);

    SetResolution(m_width, m_height, m_fullScreen);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    m_open = true;

    // The Win32 window announced its size once on creation; the renderer relies on it.
    WindowMessage size;
    size.type = WindowMessageType::Size;
    SDL_GetWindowSize(window, &size.width, &size.height);
    HandleWindowMessage(size);
    return 1;
}

bool Window::DispatchMessages()
{
    if (m_eventsUp)
    {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            HandlePlatformEvent(event);
    }
    // Like WM_QUIT, the quit that a close posts arrives once the queue is empty.
    if (m_quitPosted)
    {
        m_quitPosted = false;
        WindowMessage quit;
        quit.type = WindowMessageType::Quit;
        HandleWindowMessage(quit);
    }
    m_eventManager.Update();
    return m_open;
}

void Window::HandlePlatformEvent(const SDL_Event& event)
{
    std::vector<WindowMessage> messages;
    m_translator.Translate(event, m_window ? SDL_GetWindowID(m_window) : 0, messages);
    for (const WindowMessage& message : messages)
        HandleWindowMessage(message);
}

void Window::HandleWindowMessage(const WindowMessage& message)
{
    switch (message.type)
    {
    case WindowMessageType::Destroy:
        m_open = false;
        break;
    case WindowMessageType::Size:
        m_width = static_cast<short>(message.width);
        m_height = static_cast<short>(message.height);
        m_dispatcher.DispatchEvent<WindowResizeEvent>(message.width, message.height);
        break;
    case WindowMessageType::SetFocus:
        if (m_fullScreen)
        {
            ResizeMonitor(true);
            if (m_window)
                SDL_SetWindowSize(m_window, m_width, m_height);
        }
        m_dispatcher.DispatchEvent<WindowGainFocusEvent>();
        break;
    case WindowMessageType::KillFocus:
        if (m_fullScreen)
        {
            ResizeMonitor(false);
            if (m_window)
                SDL_MinimizeWindow(m_window);
        }
        m_dispatcher.DispatchEvent<WindowLoseFocusEvent>();
        break;
    case WindowMessageType::Close: {
        if (m_closed)
            break;
        // Hidden, not destroyed: the window goes with the object, after the GL objects.
        m_closed = true;
        m_quitPosted = true;
        m_open = false;
        if (m_window)
            SDL_HideWindow(m_window);
        WindowMessage destroy;
        destroy.type = WindowMessageType::Destroy;
        HandleWindowMessage(destroy);
        break;
    }
    case WindowMessageType::Quit:
        m_dispatcher.DispatchEvent<WindowQuitEvent>();
        break;
    case WindowMessageType::KeyDown:
        m_dispatcher.DispatchEvent<WindowKeyDownEvent>(static_cast<char>(message.code));
        break;
    case WindowMessageType::KeyUp:
        m_dispatcher.DispatchEvent<WindowKeyUpEvent>(static_cast<char>(message.code));
        break;
    case WindowMessageType::Char:
        m_dispatcher.DispatchEvent<WindowCharInputEvent>(static_cast<char>(message.code));
        break;
    case WindowMessageType::MouseButtonDown:
        if (m_window)
            SDL_CaptureMouse(SDL_TRUE);
        m_dispatcher.DispatchEvent<WindowKeyDownEvent>(static_cast<char>(message.code));
        break;
    case WindowMessageType::MouseButtonUp:
        if (m_window)
            SDL_CaptureMouse(SDL_FALSE);
        m_dispatcher.DispatchEvent<WindowKeyUpEvent>(static_cast<char>(message.code));
        break;
    case WindowMessageType::MouseWheel:
        m_dispatcher.DispatchEvent<WindowMouseWheelEvent>(message.wheelDelta);
        break;
    case WindowMessageType::DeviceChange:
        m_dispatcher.DispatchEvent<WindowDeviceChangeEvent>();
        break;
    case WindowMessageType::DropFiles: {
        // The set lives only while this delivery runs: listeners read the names inside it.
        DroppedFiles dropped{message.files};
        m_dispatcher.DispatchEvent<WindowDragFileEvent>(&dropped);
        m_eventManager.Update();
        break;
    }
    }
}

void Window::SetResolution(short width, short height, bool fullScreen)
{
    const bool wasFullScreen = m_fullScreen;
    m_width = width;
    m_height = height;
    m_fullScreen = fullScreen;

    if (fullScreen)
    {
        ResizeMonitor(true);
        m_style &= 0xFF30FFFF;
        if (m_window)
            SDL_SetWindowSize(m_window, width, height);
    }
    else if (wasFullScreen)
    {
        ResizeMonitor(false);
        m_style |= 0x00CC0000;
        ApplyStyle();
        if (m_window)
        {
            SDL_SetWindowSize(m_window, width, height);
            SDL_SetWindowPosition(m_window, 0, 0);
        }
    }
}

void Window::ResizeMonitor(bool fullScreen)
{
    // Display modes change only for a window that exists; creation applies a mode
    // requested earlier.
    if (m_window == nullptr)
        return;
    if (!fullScreen)
    {
        SDL_SetWindowFullscreen(m_window, 0);
        return;
    }
    SDL_DisplayMode mode{};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(m_window));
    if (SDL_GetDisplayMode(display, 0, &mode) != 0)
        SDL_GetDesktopDisplayMode(display, &mode);
    mode.w = m_width;
    mode.h = m_height;
    SDL_SetWindowDisplayMode(m_window, &mode);
    SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN);
}

void Window::ApplyStyle()
{
    if (m_window == nullptr)
        return;
    const Uint32 flags = StyleFlags(m_style);
    SDL_SetWindowResizable(m_window, (flags & SDL_WINDOW_RESIZABLE) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowBordered(m_window, (flags & SDL_WINDOW_BORDERLESS) ? SDL_FALSE : SDL_TRUE);
}

Vec2 Window::GetClientSize()
{
    int width = 0, height = 0;
    if (m_window)
        SDL_GetWindowSize(m_window, &width, &height);
    return Vec2(static_cast<float>(width), static_cast<float>(height));
}

Vec2 Window::GetDesktopSize()
{
    int width = 0, height = 0;
    PlatformDisplay::GetDesktopSize(width, height);
    return Vec2(static_cast<float>(width), static_cast<float>(height));
}

std::vector<Vec2> Window::GetSupportedResolutions()
{
    std::vector<Vec2> resolutions;
    for (const auto& [width, height] : PlatformDisplay::GetDisplayModes())
    {
        const Vec2 size(static_cast<float>(width), static_cast<float>(height));
        if (std::find(resolutions.begin(), resolutions.end(), size) == resolutions.end())
            resolutions.push_back(size);
    }
    return resolutions;
}

void Window::PostDisplay()
{
    if (m_deviceContext)
        SDL_GL_SwapWindow(m_deviceContext);
}

void Window::SetWindowTitle(const char* title)
{
    m_title.assign(title ? title : "", title ? strnlen(title, kMaxTitleLength) : 0);
    if (m_window)
        SDL_SetWindowTitle(m_window, m_title.c_str());
}

void Window::SetWindowIcon(IconHandle icon)
{
    m_icon = icon;
    if (m_window && icon)
        SDL_SetWindowIcon(m_window, icon);
}

void Window::CreateDialogBox(std::string caption, std::string text)
{
    PlatformDialogs::ShowMessageBox(m_window, PlatformDialogs::MessageBoxKind::Information,
                                    caption, text);
}

void Window::CreateErrorDialogBox(std::string caption, std::string text)
{
    PlatformDialogs::ShowMessageBox(m_window, PlatformDialogs::MessageBoxKind::Error, caption,
                                    text);
}

bool Window::CreateWarningYesNoDialogBox(std::string caption, std::string text)
{
    return PlatformDialogs::ShowMessageBox(m_window, PlatformDialogs::MessageBoxKind::WarningYesNo,
                                           caption, text);
}

std::string Window::GetExecutableDirectory()
{
    return PlatformPath::GetExecutableFolder();
}

void Window::CreateDirectoryPath(std::string const& path)
{
    PlatformPath::CreateDirectory(path);
}

void Window::ListFolder(std::string const& folder, bool fromCurrentDirectory, bool includeFolders,
                        bool foldersAtEveryDepth, std::size_t& listings,
                        std::vector<std::pair<std::string, void*>>& out)
{
    const std::string base =
        fromCurrentDirectory ? PlatformPath::GetCurrentDirectory() + "\\" + folder : folder;
    void* const listing = reinterpret_cast<void*>(static_cast<std::uintptr_t>(++listings));
    for (const PlatformPath::DirectoryEntry& entry : PlatformPath::ListDirectory(base))
    {
        if (!entry.isDirectory)
        {
            out.emplace_back(entry.name, listing);
            continue;
        }
        std::vector<std::pair<std::string, void*>> inner;
        ListFolder(folder + entry.name + "\\", false, foldersAtEveryDepth && includeFolders,
                   foldersAtEveryDepth, listings, inner);
        for (auto& [name, handle] : inner)
            out.emplace_back(entry.name + "\\" + name, handle);
        if (includeFolders)
            out.emplace_back(entry.name, listing);
    }
}

std::vector<std::string> Window::GetDirectoryFiles(std::string const& folder,
                                                   bool fromCurrentDirectory, bool includeFolders)
{
    std::vector<std::pair<std::string, void*>> entries;
    std::size_t listings = 0;
    ListFolder(folder, fromCurrentDirectory, includeFolders, false, listings, entries);
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (auto& entry : entries)
        names.push_back(std::move(entry.first));
    return names;
}

std::vector<std::pair<std::string, void*>> Window::GetDirectoryFilesWithHandle(
    std::string const& folder, bool fromCurrentDirectory, bool includeFolders)
{
    std::vector<std::pair<std::string, void*>> entries;
    std::size_t listings = 0;
    ListFolder(folder, fromCurrentDirectory, includeFolders, true, listings, entries);
    return entries;
}

std::wstring ConvertStringToWString(std::string const& text)
{
    return std::wstring(text.begin(), text.end());
}

std::string ConvertWStringToString(std::wstring const& text)
{
    return std::string(text.begin(), text.end());
}
