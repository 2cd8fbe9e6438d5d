/*
 * Finds, closes and focuses X windows by talking to the server directly, without a window manager.
 * Each free function opens its own connection and drops it on return, while a spare window keeps
 * its connection for its whole life. Finding a window repeats a walk of the whole window tree
 * until one has both the wanted process id and the wanted title, or the time is up. Focusing
 * repeats its request in the same way and asks the server after each try.
 */
#include "Support/XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace OrvaneTest
{
namespace
{
using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

// Other programs' windows come and go while the tree is walked: a vanished one is skipped,
// where Xlib's own handler would end the process.
int IgnoreError(Display*, XErrorEvent*)
{
    // Xlib ignores the value; that the handler returns at all is what keeps the process running.
    return 0;
}

DisplayPtr Open()
{
    // The handler is set for the whole process, not for one connection, so it must be in place
    // before the first request and stays after the display is closed.
    XSetErrorHandler(IgnoreError);
    return DisplayPtr(XOpenDisplay(nullptr), XCloseDisplay);
}

// The property's bytes, empty when the window has none of that type.
std::vector<unsigned char> Property(Display* display, ::Window window, Atom name, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned char> bytes;
    // Asks for at most 1024 units of 32 bits, which is 4096 bytes, and leaves the property on the
    // window (the False).
    if (XGetWindowProperty(display, window, name, 0, 1024, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data != nullptr)
    {
        // Xlib hands 32-bit items over as longs.
        const unsigned long size = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        // count is in items, not bytes: one 32-bit item fills 8 bytes here where long has 8. On
        // another type Xlib reports the type it found, and the result stays empty.
        if (actualType == type)
            bytes.assign(data, data + count * size);
        XFree(data);
    }
    return bytes;
}

// Both the process id and the title must agree, so a window without _NET_WM_PID never matches. A
// missing title reads as empty and therefore equals an empty one asked for.
bool Matches(Display* display, ::Window window, pid_t pid, const std::string& title)
{
    const std::vector<unsigned char> owner = Property(display, window, XInternAtom(display, "_NET_WM_PID", False),
                                                      XA_CARDINAL);
    // The size is checked first because the bytes are then read as a long.
    if (owner.size() < sizeof(long) || static_cast<pid_t>(*reinterpret_cast<const long*>(owner.data())) != pid)
        return false;
    const std::vector<unsigned char> name = Property(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                                                     XInternAtom(display, "UTF8_STRING", False));
    return std::string(name.begin(), name.end()) == title;
}

::Window Search(Display* display, ::Window under, pid_t pid, const std::string& title)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    // Fails when the window has vanished since its parent was listed; that branch then counts as
    // holding nothing.
    if (!XQueryTree(display, under, &root, &parent, &children, &count))
        return 0;
    ::Window found = 0;
    // Goes depth first, each child before its own children, and stops at the first match. It has
    // to look below the root's children because a window manager may wrap a program's window in a
    // frame of its own.
    for (unsigned i = 0; i < count && found == 0; ++i)
        found = Matches(display, children[i], pid, title) ? children[i] : Search(display, children[i], pid, title);
    if (children)
        XFree(children);
    return found;
}
}

unsigned long FindProcessWindow(pid_t pid, const std::string& title, double seconds)
{
    DisplayPtr display = Open();
    if (!display)
        return 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The test comes after the search, so even a limit of 0 seconds gets one full walk.
    do
    {
        if (::Window window = Search(display.get(), DefaultRootWindow(display.get()), pid, title))
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return 0;
}

bool RequestWindowClose(unsigned long window)
{
    DisplayPtr display = Open();
    if (!display)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // The close request is a WM_PROTOCOLS message with WM_DELETE_WINDOW as its first item; the
    // program decides itself what to do with it.
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window. The
    // result speaks of the sending, not of the window having closed.
    const bool sent = XSendEvent(display.get(), window, False, NoEventMask, &event) != 0;
    XSync(display.get(), False);
    return sent;
}

bool FocusWindow(unsigned long window, double seconds)
{
    DisplayPtr display = Open();
    if (!display || window == 0)
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do
    {
        XSetInputFocus(display.get(), window, RevertToPointerRoot, CurrentTime);
        // The answer below comes over a second connection, so the server must have handled this
        // request before it is asked.
        XSync(display.get(), False);
        if (FocusedWindow() == window)
            return true;
        // Refused while the window is not viewable yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

unsigned long FocusedWindow()
{
    DisplayPtr display = Open();
    if (!display)
        return 0;
    ::Window focused = 0;
    int revert = 0;
    XGetInputFocus(display.get(), &focused, &revert);
    return focused;
}

void ReleaseFocus()
{
    if (DisplayPtr display = Open())
    {
        XSetInputFocus(display.get(), PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(display.get(), False);
    }
}

SpareWindow::SpareWindow()
{
    // Taken out of the smart pointer because the object keeps the raw connection; the destructor
    // closes it. Without a display both members stay 0.
    Display* display = Open().release();
    if (!display)
        return;
    m_display = display;
    const int screen = DefaultScreen(display);
    // In a corner, away from the pointer at the screen's middle.
    m_window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 64, 64, 0,
                                   BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, m_window, "spare");
    XMapWindow(display, m_window);
    XSync(display, False);
}

SpareWindow::~SpareWindow()
{
    if (!m_display)
        return;
    // The window goes before the connection that is needed to destroy it.
    if (m_window)
        XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}
}
