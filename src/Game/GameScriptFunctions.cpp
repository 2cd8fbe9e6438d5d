/*
 * Hands a script's requested size to the engine; (100000, -5) asks for 32767 by 1.
 */
#include "Game/GameScriptFunctions.h"

#include "Core/Orvane.h"
#include "Game/WindowSize.h"
#include "System/Math/Vec2.h"

namespace OrvaneEngine
{
void SetResolutionFromScript(Orvane& root, const Vec2& size)
{
    root.SetResolution(ToWindowSize(size.x), ToWindowSize(size.y));
}
}
