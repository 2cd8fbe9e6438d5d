#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
class Graphics;

// Its fields come with the rendering subsystem.
class Animation : public RecordComponent
{
public:
    // Stores the pointer, nothing else.
    void SetGraphics(Graphics* system) { m_graphics = system; }
    Graphics* GetGraphics() const { return m_graphics; }

private:
    Graphics* m_graphics = nullptr;
};
}
