#pragma once

namespace OrvaneEngine
{
class Orvane;
struct Vec2;

// A script's resolution request: each size toward zero and into the window's range, so a
// huge or negative size never wraps.
void SetResolutionFromScript(Orvane& root, const Vec2& size);
}
