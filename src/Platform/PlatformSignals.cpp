#include "Platform/PlatformSignals.h"

#include <SDL.h>

namespace OrvaneEngine::PlatformSignals
{
void LeaveSignalsToHost()
{
    // Otherwise SDL turns SIGINT and SIGTERM into a quit event nobody may be reading.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
}
}
