#pragma once

#include "Components/RecordComponent.h"

namespace OrvaneEngine
{
class Graphics;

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

private:
    Graphics* m_graphics = nullptr;
};
}
