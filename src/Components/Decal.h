#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
class Graphics;
class ShaderProgram;

// Its fields come with the rendering subsystem.
class Decal : public RecordComponent
{
public:
    // A null renderer leaves the one stored before.
    void SetGraphicsInstance(Graphics* graphics)
    {
        if (graphics)
            m_graphics = graphics;
    }
    Graphics* GetGraphicsInstance() const { return m_graphics; }
    // The GL name of its image, 0 without one.
    unsigned GetTextureID() const { return m_texture; }
    void SetTextureID(unsigned texture) { m_texture = texture; }
    // The projection comes with the decals; until then the draws are counted.
    void Render(Graphics*, ShaderProgram&) { ++m_renders; }
    unsigned GetRenderCount() const { return m_renders; }

private:
    Graphics* m_graphics = nullptr;
    unsigned m_texture = 0;
    unsigned m_renders = 0;
};
}
