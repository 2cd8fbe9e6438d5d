/*
 * Wraps one platform window and funnels its messages, the user's and its own, through
 * HandleWindowMessage, which updates the window's state and dispatches events to its event
 * manager. Size, title, icon and style may be set before creation: they are stored, and
 * InitializeWindow applies them. A non-null m_window marks that a window exists, and most platform
 * calls are guarded by it. DispatchMessages is the per-frame step: it polls, handles a pending
 * quit, then delivers the queued events.
 */
#include "Core/Window.h"

#include "Core/BuildKind.h"

#include "Platform/PlatformDialogs.h"
#include "Platform/PlatformDisplay.h"
#include "Platform/PlatformPath.h"
#include "System/Event/WindowEvents.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>

using namespace OrvaneEngine;

// The size is only stored here; InitializeWindow passes it to the platform.
Window::Window(InstanceHandle, int, short width, short height) : m_width(width), m_height(height) {}

// The platform window goes with the member that holds it: the window this object created,
// whatever SetHWND stored since.
Window::~Window() = default;

// What a Win32 style asks of the platform window.
PlatformWindow::Style Window::PlatformStyle() const
{
    PlatformWindow::Style style;
    style.resizable = (m_style & kStyleThickFrame) != 0;
    // The caption style is two bits, so it is compared with the whole mask: one of the bits alone
    // does not count as a caption.
    style.borderless = (m_style & kStylePopup) && (m_style & kStyleCaption) != kStyleCaption;
    return style;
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
    return m_platform.StartVideo() ? 1 : 0;
}

int Window::InitializeWindow()
{
    std::string error;
    if (!m_platform.Create(m_title, m_width, m_height, PlatformStyle(), error))
    {
        std::cout << "Window Error : " << error << std::endl;
        return 0;
    }
    // Must be set before SetResolution, because ResizeMonitor returns early while m_window is null
    // and a full-screen mode requested earlier would be lost.
    m_window = m_platform.GetHandle();
    m_deviceContext = m_window;
    m_platform.SetIcon(m_icon);

    // The current mode is passed back in, so a windowed start changes nothing here, while a
    // full-screen start enters the mode now.
    SetResolution(m_width, m_height, m_fullScreen);
    m_platform.Show();
    m_open = true;

    // The Win32 window announced its size once on creation; the renderer relies on it.
    WindowMessage size;
    size.type = WindowMessageType::Size;
    m_platform.GetClientSize(size.width, size.height);
    // Goes through the normal handler, so the stored size becomes the real client size and a
    // WindowResizeEvent is queued for the first delivery.
    HandleWindowMessage(size);
    return 1;
}

bool Window::DispatchMessages()
{
    m_platform.PollMessages([this](const WindowMessage& message) { HandleWindowMessage(message); });
    // Like WM_QUIT, the quit that a close posts arrives once the queue is empty.
    if (m_quitPosted)
    {
        // Cleared first, so one close yields one quit. A RequestClose made outside this method
        // leaves the flag set until the next call, which then handles the quit.
        m_quitPosted = false;
        WindowMessage quit;
        quit.type = WindowMessageType::Quit;
        HandleWindowMessage(quit);
    }
    // Runs after polling, so events raised by this round's messages, the quit included, are
    // delivered in the same call, even when it returns false.
    m_eventManager.Update();
    return m_open;
}

void Window::HandleWindowMessage(const WindowMessage& message)
{
    switch (message.type)
    {
    case WindowMessageType::Destroy:
        m_open = false;
        break;
    case WindowMessageType::Size:
        // The members keep the size as short, while the event carries the full integers of the
        // message.
        m_width = static_cast<short>(message.width);
        m_height = static_cast<short>(message.height);
        m_dispatcher.DispatchEvent<WindowResizeEvent>(message.width, message.height);
        break;
    case WindowMessageType::SetFocus:
        if (m_fullScreen)
        {
            // Full screen holds the display mode only while focused: it is entered again here with
            // the stored size, and KillFocus leaves it and minimizes the window.
            ResizeMonitor(true);
            if (m_window)
                m_platform.SetSize(m_width, m_height);
        }
        m_dispatcher.DispatchEvent<WindowGainFocusEvent>();
        break;
    case WindowMessageType::KillFocus:
        if (m_fullScreen)
        {
            ResizeMonitor(false);
            if (m_window)
                m_platform.Minimize();
        }
        m_dispatcher.DispatchEvent<WindowLoseFocusEvent>();
        break;
    case WindowMessageType::Close: {
        // A second close, such as RequestClose after the user's own, must not queue another close
        // event or quit.
        if (m_closed)
            break;
        // Hidden, not destroyed: the window goes with the object, after the GL objects.
        m_closed = true;
        m_quitPosted = true;
        // The game's scripts hear of it; the library's host closes its window itself.
        if (IsGameBuild())
            m_dispatcher.DispatchEvent<WindowCloseEvent>();
        m_open = false;
        if (m_window)
            m_platform.Hide();
        WindowMessage destroy;
        destroy.type = WindowMessageType::Destroy;
        // Handled by a direct nested call, although the platform window still exists and is merely
        // hidden. m_window stays set, so later calls still reach the platform.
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
        // Capture keeps the mouse messages coming when the pointer leaves the window during a
        // drag, so the matching release is seen. Buttons then travel as key events, with their
        // code in the same char as keys.
        if (m_window)
            m_platform.CaptureMouse(true);
        m_dispatcher.DispatchEvent<WindowKeyDownEvent>(static_cast<char>(message.code));
        break;
    case WindowMessageType::MouseButtonUp:
        if (m_window)
            m_platform.CaptureMouse(false);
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
        // The event holds a pointer to the local set, so the queue is delivered before this block
        // ends; left for DispatchMessages, the pointer would dangle.
        m_eventManager.Update();
        break;
    }
    }
}

void Window::RequestClose()
{
    WindowMessage close;
    close.type = WindowMessageType::Close;
    HandleWindowMessage(close);
}

void Window::SetResolution(short width, short height, bool fullScreen)
{
    // Read before m_fullScreen is overwritten, since leaving full screen has to be told from
    // staying windowed. A call that is windowed before and after only stores the values.
    const bool wasFullScreen = m_fullScreen;
    m_width = width;
    m_height = height;
    m_fullScreen = fullScreen;

    if (fullScreen)
    {
        ResizeMonitor(true);
        // Clears the bits 0x00CF0000, which include caption, system menu and thick frame; the
        // popup bit is kept.
        m_style &= 0xFF30FFFF;
        if (m_window)
            m_platform.SetSize(width, height);
    }
    else if (wasFullScreen)
    {
        ResizeMonitor(false);
        // Sets caption (0x00C00000), system menu (0x00080000) and thick frame (0x00040000)
        // together, so PlatformStyle then asks for a resizable window with a border, whether or
        // not the popup bit is set.
        m_style |= 0x00CC0000;
        if (m_window)
        {
            m_platform.SetStyle(PlatformStyle());
            m_platform.SetSize(width, height);
            m_platform.SetPosition(0, 0);
        }
    }
}

void Window::ResizeMonitor(bool fullScreen)
{
    // Display modes change only for a window that exists; creation applies a mode
    // requested earlier.
    if (m_window == nullptr)
        return;
    if (fullScreen)
        m_platform.EnterFullScreen(m_width, m_height);
    else
        m_platform.LeaveFullScreen();
}

Vec2 Window::GetClientSize()
{
    // Stays zero by zero when there is no window.
    int width = 0, height = 0;
    if (m_window)
        m_platform.GetClientSize(width, height);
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
        // The display may list one size several times; a linear search keeps the first and
        // preserves the order.
        if (std::find(resolutions.begin(), resolutions.end(), size) == resolutions.end())
            resolutions.push_back(size);
    }
    return resolutions;
}

bool Window::CreateGLContext()
{
    return m_platform.MakeGLContext();
}

void Window::PostDisplay()
{
    // Null until creation, so presenting earlier does nothing.
    if (m_deviceContext)
        m_platform.Present();
}

void Window::SetWindowTitle(const char* title)
{
    // strnlen stops at the limit, so a 300-character title is cut to 255 and a null one becomes
    // empty. The stored copy also serves a window created later.
    m_title.assign(title ? title : "", title ? strnlen(title, kMaxTitleLength) : 0);
    if (m_window)
        m_platform.SetTitle(m_title);
}

void Window::SetWindowIcon(IconHandle icon)
{
    m_icon = icon;
    if (m_window)
        m_platform.SetIcon(icon);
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
    // Only the outermost call adds the current directory. The folder is joined to names without a
    // separator, so it must end with a backslash, or be empty, for its sub-folders to be found.
    const std::string base =
        fromCurrentDirectory ? PlatformPath::GetCurrentDirectory() + "\\" + folder : folder;
    // The counter is shared through the whole recursion, so each listing gets its own number from
    // 1 up, stored as a pointer that must not be dereferenced.
    void* const listing = reinterpret_cast<void*>(static_cast<std::uintptr_t>(++listings));
    for (const PlatformPath::DirectoryEntry& entry : PlatformPath::ListDirectory(base))
    {
        if (!entry.isDirectory)
        {
            out.emplace_back(entry.name, listing);
            continue;
        }
        std::vector<std::pair<std::string, void*>> inner;
        // Collected apart, because each level puts its own folder name in front of what lies
        // below. With "data\" holding a.txt and sub\b.txt, the inner call yields "b.txt" and this
        // level stores "sub\b.txt" with number 2, while "a.txt" has number 1.
        ListFolder(folder + entry.name + "\\", false, foldersAtEveryDepth && includeFolders,
                   foldersAtEveryDepth, listings, inner);
        for (auto& [name, handle] : inner)
            out.emplace_back(entry.name + "\\" + name, handle);
        // The folder's own name follows its contents and carries the number of the listing that
        // found it, not of the one that read it.
        if (includeFolders)
            out.emplace_back(entry.name, listing);
    }
}

std::vector<std::string> Window::GetDirectoryFiles(std::string const& folder,
                                                   bool fromCurrentDirectory, bool includeFolders)
{
    std::vector<std::pair<std::string, void*>> entries;
    std::size_t listings = 0;
    // Passing false for every depth turns folder names off in the nested calls; the listing
    // numbers are dropped below.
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
    // A two-byte UTF-8 letter becomes two wide characters.
    return std::wstring(text.begin(), text.end());
}

std::string ConvertWStringToString(std::wstring const& text)
{
    // Only the low byte survives: 0x0141 becomes 0x41, the letter A.
    return std::string(text.begin(), text.end());
}
