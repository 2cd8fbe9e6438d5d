#pragma once

#include <utility>
#include <vector>

// Questions about the primary display. Each brings up SDL's video subsystem for the call
// when nothing else holds it; without a display they answer "nothing".
namespace OrvaneEngine::PlatformDisplay
{
// Keeps SDL's video subsystem up while it lives; Ok() is false without a display.
class VideoScope
{
public:
    VideoScope();
    ~VideoScope();
    VideoScope(const VideoScope&) = delete;
    VideoScope& operator=(const VideoScope&) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_ok;
};

// The desktop's width and height in pixels.
bool GetDesktopSize(int& width, int& height);
// Every (width, height) the display offers, as SDL lists them (refresh rates and depths
// give repeats).
std::vector<std::pair<int, int>> GetDisplayModes();
}
