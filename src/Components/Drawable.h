#pragma once

namespace OrvaneEngine
{
// Something that can be drawn. Part of the exported interface; the engine's own drawing
// goes through the render components.
class Drawable
{
public:
    virtual ~Drawable();
    virtual void Draw() = 0;
};
}
