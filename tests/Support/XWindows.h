#pragma once

#include <sys/types.h>

#include <string>

// Another process's top-level windows on the test's X server, found and asked to close as a
// window manager would. Xlib stays inside the source file, its macros with it.
namespace OrvaneTest
{
// The window of process pid whose title is title, waiting for it up to seconds; 0 when none
// appeared (or there is no display).
unsigned long FindProcessWindow(pid_t pid, const std::string& title, double seconds);
// Sends the window the close request its title bar's close button would; false when it
// could not be sent.
bool RequestWindowClose(unsigned long window);
}
