#pragma once

#include <string>
#include <vector>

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

// The window's handles, in place of the Win32 ones. Opaque outside src/Platform/, which
// alone knows what they point at.
struct NativeWindow;
struct NativeIcon;
// The window itself (HWND).
using WindowHandle = NativeWindow*;
// What buffer swaps and context creation go through (HDC): the window itself here.
using DeviceContextHandle = NativeWindow*;
// An OpenGL context (HGLRC); the renderer makes it.
using GLContextHandle = void*;
// The module instance (HINSTANCE): nothing needs one on this platform.
using InstanceHandle = void*;
// A window icon (HICON); the window does not own it.
using IconHandle = NativeIcon*;
}
