#pragma once

// Who handles the process's interrupt and termination signals.
namespace OrvaneEngine::PlatformSignals
{
// The platform layer installs no SIGINT or SIGTERM handler of its own: a host program owns
// its signals. Takes effect for windows made after the call.
void LeaveSignalsToHost();

// The game program's: SIGINT and SIGTERM only raise a flag, which the main loop takes and
// turns into a close of its window. Implies LeaveSignalsToHost.
void CatchCloseSignals();
// True once for every run of signals that came since the last call.
bool TakeCloseSignal();
}
