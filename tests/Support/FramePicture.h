#pragma once

#include "System/Graphics/Graphics.h"

#include "Support/GlContext.h"
#include "Support/SceneHost.h"

#include <GL/glew.h>

#include <vector>

namespace OrvaneTest
{
// What the last frame showed, RGBA rows from the bottom: the game program's window (the back
// buffer before the swap) or the library's scene texture.
inline std::vector<unsigned char> ReadFramePicture(OrvaneEngine::Graphics& graphics, bool game, int width, int height)
{
    if (!game)
        return ReadPixels(GL_TEXTURE_2D, graphics.GetSceneTexture(0), GL_TEXTURE_2D, 0);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 4), 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// One frame as the editor loop draws it (the game program's frame draws the same way), and
// what it showed.
inline std::vector<unsigned char> DrawFramePicture(SceneHost& host, bool game, int width, int height)
{
    host.engine->GetSystemEventManager().Update();
    host.graphics->EditorUpdate(0);
    host.graphics->ClearBackground();
    host.graphics->Render();
    return ReadFramePicture(*host.graphics, game, width, height);
}
}
