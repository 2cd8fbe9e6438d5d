#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
class Graphics;
class ShaderProgram;

// Its fields come with the rendering subsystem.
class TextRenderer : public RecordComponent
{
public:
    // Stores the pointer, nothing else.
    void SetGraphicsInstance(Graphics* system) { m_graphics = system; }
    Graphics* GetGraphicsInstance() const { return m_graphics; }
    // Screen-space text.
    bool Get2D() const { return m_2d; }
    void Set2D(bool on) { m_2d = on; }
    // Glyphs come with the text work; until then the draws are counted.
    void Render(ShaderProgram&) { ++m_renders; }
    unsigned GetRenderCount() const { return m_renders; }

private:
    Graphics* m_graphics = nullptr;
    bool m_2d = false;
    unsigned m_renders = 0;
};
}
