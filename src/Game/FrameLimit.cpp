/*
 * Parses the limit strictly and falls back to 0, which means no limit.
 */
#include "Game/FrameLimit.h"

#include <charconv>
#include <cstring>
#include <iostream>
#include <limits>

namespace OrvaneEngine
{
unsigned ReadFrameLimit(const char* text)
{
    if (text == nullptr || *text == '\0')
        return 0;
    const char* end = text + std::strlen(text);
    unsigned long long frames = 0;
    const auto [stop, error] = std::from_chars(text, end, frames);
    // "60fps" stops before the end, "-5" does not parse, and the wider type lets a number just
    // above the unsigned range be caught before the cast.
    if (error != std::errc() || stop != end || frames == 0 || frames > std::numeric_limits<unsigned>::max())
    {
        std::cout << "Frame limit : ORVANE_FRAME_LIMIT \"" << text
                  << "\" is not a whole number of frames from 1 up; the game plays on" << std::endl;
        return 0;
    }
    return static_cast<unsigned>(frames);
}
}
