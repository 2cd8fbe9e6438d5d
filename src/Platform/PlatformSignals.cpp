#include "Platform/PlatformSignals.h"

#include <SDL.h>

#include <atomic>
#include <csignal>

namespace OrvaneEngine::PlatformSignals
{
namespace
{
// Lock-free, so a signal handler may store it.
std::atomic<bool> g_closeRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnCloseSignal(int)
{
    g_closeRequested.store(true);
}
}

void LeaveSignalsToHost()
{
    // Otherwise SDL turns SIGINT and SIGTERM into a quit event nobody may be reading.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
}

void CatchCloseSignals()
{
    LeaveSignalsToHost();
    struct sigaction action = {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume: the loop looks at the flag on its next pass.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool TakeCloseSignal()
{
    return g_closeRequested.exchange(false);
}
}
