#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
class Graphics;

// Its fields come with the rendering subsystem.
class TrailRenderer : public RecordComponent
{
public:
    // Stores the pointer, nothing else.
    void SetGraphicsInstance(Graphics* system) { m_graphics = system; }
    Graphics* GetGraphicsInstance() const { return m_graphics; }

private:
    Graphics* m_graphics = nullptr;
};
}
