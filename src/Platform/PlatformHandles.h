#pragma once

#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Surface;

namespace OrvaneEngine
{
// The files dropped on the window in one drop, as the platform layer reports them. The
// window owns it and frees it after delivering the drop event.
struct DroppedFiles
{
    std::vector<std::string> paths;
};

// What a drop event carries: valid only while the window delivers that event.
using DropHandle = DroppedFiles*;

// The window's handles, in place of the Win32 ones.
// The window itself (HWND).
using WindowHandle = SDL_Window*;
// What buffer swaps and context creation go through (HDC): with SDL, the window.
using DeviceContextHandle = SDL_Window*;
// An OpenGL context (HGLRC), an SDL_GLContext; the renderer makes it.
using GLContextHandle = void*;
// The module instance (HINSTANCE): nothing needs one on this platform.
using InstanceHandle = void*;
// A window icon (HICON); the window does not own it.
using IconHandle = SDL_Surface*;
}
