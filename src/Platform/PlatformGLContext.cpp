#include "Platform/PlatformGLContext.h"

#include "Platform/SdlHandles.h"

#include <SDL.h>

#include <iostream>

namespace OrvaneEngine::PlatformGLContext
{
GLContextHandle Create(DeviceContextHandle window)
{
    if (window == nullptr)
        return nullptr;
    // The window was made with the same attributes; these keep the request explicit when
    // another context was asked for in between.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GLContext context = SDL_GL_CreateContext(ToSdl(window));
    if (context == nullptr)
    {
        std::cout << "Graphics Error : " << SDL_GetError() << std::endl;
        return nullptr;
    }
    MakeCurrent(window, context);
    return context;
}

bool MakeCurrent(DeviceContextHandle window, GLContextHandle context)
{
    return SDL_GL_MakeCurrent(ToSdl(window), static_cast<SDL_GLContext>(context)) == 0;
}

void Destroy(GLContextHandle context)
{
    if (context != nullptr)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}
}
