#pragma once

namespace OrvaneEngine
{
// The frame count a run stops after, from the ORVANE_FRAME_LIMIT text: a whole number from
// 1 up. Null or empty gives 0 (no limit); anything else gives 0 after one line saying so.
unsigned ReadFrameLimit(const char* text);
}
