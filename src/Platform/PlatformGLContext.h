#pragma once

#include "Platform/PlatformHandles.h"

// The renderer's OpenGL context on a platform window: 4.0, compatibility profile (the
// image library and the renderer's fixed-function calls need it), made current on the
// calling thread. The window keeps it in its context slot and destroys it with itself.
namespace OrvaneEngine::PlatformGLContext
{
// Null, with the reason printed, when the window has no context to give.
GLContextHandle Create(DeviceContextHandle window);
bool MakeCurrent(DeviceContextHandle window, GLContextHandle context);
void Destroy(GLContextHandle context);
}
