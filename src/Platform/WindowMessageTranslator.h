#pragma once

#include "Platform/WindowMessage.h"

#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;

namespace OrvaneEngine
{
// Turns SDL events into window messages. Stateful only for drops, whose files SDL hands
// over one event at a time.
class WindowMessageTranslator
{
public:
    // windowID: SDL's id of the window, or 0 before it exists; events of other windows
    // are passed over. Takes ownership of a dropped file's name (SDL's rule).
    void Translate(const SDL_Event& event, std::uint32_t windowID, std::vector<WindowMessage>& out);

private:
    std::vector<std::string> m_droppedFiles;
};
}
