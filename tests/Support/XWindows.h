#pragma once

#include <sys/types.h>

#include <string>

struct _XDisplay;

// Another process's top-level windows on the test's X server, found, asked to close and given
// the focus as a window manager would. Xlib stays inside the source file, its macros with it.
namespace OrvaneTest
{
// The window of process pid whose title is title, waiting for it up to seconds; 0 when none
// appeared (or there is no display).
unsigned long FindProcessWindow(pid_t pid, const std::string& title, double seconds);
// Sends the window the close request its title bar's close button would; false when it
// could not be sent.
bool RequestWindowClose(unsigned long window);
// Gives the window the input focus, as a window manager would on a click, and waits up to
// seconds until the server has it there; false when it never got there.
bool FocusWindow(unsigned long window, double seconds);
// The window that has the focus; 0 for none, 1 while it follows the pointer.
unsigned long FocusedWindow();
// Lets the focus follow the pointer again, as the server starts out.
void ReleaseFocus();

// A small mapped window of the test's own for the focus to go to; gone with the object.
class SpareWindow
{
public:
    SpareWindow();
    ~SpareWindow();
    SpareWindow(const SpareWindow&) = delete;
    SpareWindow& operator=(const SpareWindow&) = delete;

    // 0 when it could not be made (no display).
    unsigned long Id() const { return m_window; }

private:
    _XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
};
}
