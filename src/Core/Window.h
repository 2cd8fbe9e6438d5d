#pragma once

#include "Platform/PlatformHandles.h"
#include "Platform/PlatformWindow.h"
#include "Platform/WindowMessage.h"
#include "System/Event/EventDispatcher.h"
#include "System/Event/EventManager.h"
#include "System/Math/Vec2.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

// The engine's window: creates the platform window, turns its messages into window events
// on its own event manager, switches display modes, lists resolutions and folders and
// opens message boxes. The platform window does the work; this class keeps the Win32
// window's names, styles and message rules. Main thread only.
class Window
{
public:
    // Win32 window styles the window understands.
    static constexpr unsigned kStyleSysMenu = 0x00080000;
    static constexpr unsigned kStyleThickFrame = 0x00040000;
    static constexpr unsigned kStyleCaption = 0x00C00000;
    static constexpr unsigned kStylePopup = 0x80000000;
    static constexpr std::size_t kMaxTitleLength = 255;

    // Creates nothing on the platform yet. The instance and the show command of the Win32
    // signature are not needed: the window is always shown the same way.
    Window(OrvaneEngine::InstanceHandle instance, int showCommand, short width, short height);
    // The platform window goes with the object, not on close, so shutdown can still free
    // GL objects.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // 0 when a window already exists or creation fails.
    int CreateWindowInstance();

    // Handles every pending platform event, then delivers the window's event queue; false
    // once the window has been closed.
    bool DispatchMessages();
    OrvaneEngine::EventManager* GetEventManager() { return &m_eventManager; }
    // As the user's close: the window stops running, and the game's posts WindowCloseEvent.
    void RequestClose();

    void SetResolution(short width, short height, bool fullScreen);
    bool IsFullScreen() const { return m_fullScreen; }
    short GetWidth() { return m_width; }
    short GetHeight() { return m_height; }
    OrvaneEngine::Vec2 GetClientSize();
    OrvaneEngine::Vec2 GetDesktopSize();
    // Each (width, height) of the primary display once, in the order first listed.
    std::vector<OrvaneEngine::Vec2> GetSupportedResolutions();
    std::array<OrvaneEngine::Vec2, 2> GetWindowArea() { return {}; }

    OrvaneEngine::WindowHandle GetHWND() { return m_window; }
    void SetHWND(OrvaneEngine::WindowHandle window) { m_window = window; }
    OrvaneEngine::DeviceContextHandle GetHDC() { return m_deviceContext; }
    // The renderer's context slot. The context CreateGLContext makes lives as long as the
    // window, so GL objects can still be freed while the engine shuts down.
    OrvaneEngine::GLContextHandle& GetHGLRC() { return m_platform.GetGLContext(); }
    // Makes the slot's context current, creating it first when the slot is empty; false
    // when the window has none to give.
    bool CreateGLContext();
    // Presents a rendered frame.
    void PostDisplay();
    // Keeps at most 255 characters.
    void SetWindowTitle(const char* title);
    const std::string& GetWindowTitle() const { return m_title; }
    void SetWindowIcon(OrvaneEngine::IconHandle icon);
    // Only has an effect before creation.
    void SetWindowFlags(unsigned style) { m_style = style; }
    bool HasPopUp() { return m_popUp; }

    // Modal; headless runs print caption and text instead and answer no.
    void CreateDialogBox(std::string caption, std::string text);
    void CreateErrorDialogBox(std::string caption, std::string text);
    bool CreateWarningYesNoDialogBox(std::string caption, std::string text);

    // With its trailing backslash.
    std::string GetExecutableDirectory();
    // Creates the last component when the path is not a folder yet; failures are ignored.
    void CreateDirectoryPath(std::string const& path);
    // Files below folder, relative to it, with backslashes; sub-folders are listed with
    // their contents, and their own names only at the top level when includeFolders is set.
    std::vector<std::string> GetDirectoryFiles(std::string const& folder, bool fromCurrentDirectory,
                                               bool includeFolders);
    // The same, with folder names at every depth when includeFolders is set; the second
    // member identifies the listing that found the entry and is never a live handle.
    std::vector<std::pair<std::string, void*>> GetDirectoryFilesWithHandle(
        std::string const& folder, bool fromCurrentDirectory, bool includeFolders);

private:
    unsigned short RegisterWindowClass();
    int InitializeWindow();
    void HandleWindowMessage(const OrvaneEngine::WindowMessage& message);
    void ResizeMonitor(bool fullScreen);
    OrvaneEngine::PlatformWindow::Style PlatformStyle() const;
    void ListFolder(std::string const& folder, bool fromCurrentDirectory, bool includeFolders,
                    bool foldersAtEveryDepth, std::size_t& listings,
                    std::vector<std::pair<std::string, void*>>& out);

    bool m_popUp = false;
    bool m_fullScreen = false;
    bool m_open = false;
    short m_width;
    short m_height;
    OrvaneEngine::DeviceContextHandle m_deviceContext = nullptr;
    OrvaneEngine::EventManager m_eventManager;
    OrvaneEngine::EventDispatcher m_dispatcher{&m_eventManager};
    std::string m_title = "Window";
    OrvaneEngine::WindowHandle m_window = nullptr;
    OrvaneEngine::IconHandle m_icon = nullptr;
    unsigned m_style = kStyleSysMenu;

    bool m_closed = false;
    bool m_quitPosted = false;
    // Declared last, so the platform window is the first member to go.
    OrvaneEngine::PlatformWindow m_platform;
};

// Character by character, without a code page.
std::wstring ConvertStringToWString(std::string const& text);
// Each wide character truncated to one char.
std::string ConvertWStringToString(std::wstring const& text);
