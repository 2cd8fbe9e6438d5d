#pragma once

struct SDL_Window;
struct SDL_Surface;

// The handles the window hands out, in place of the Win32 ones.
namespace OrvaneEngine
{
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
