#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
class Graphics;
class ShaderProgram;

// Its fields come with the rendering subsystem.
class LineRenderer : public RecordComponent
{
public:
    // Stores the pointer, nothing else.
    void SetGraphicsInstance(Graphics* system) { m_graphics = system; }
    Graphics* GetGraphicsInstance() const { return m_graphics; }
    // Draws come with the effects; until then they are counted.
    void Render(ShaderProgram&) { ++m_renders; }
    unsigned GetRenderCount() const { return m_renders; }

private:
    Graphics* m_graphics = nullptr;
    unsigned m_renders = 0;
};
}
