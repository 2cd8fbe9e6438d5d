#pragma once

// Who handles the process's interrupt and termination signals.
namespace OrvaneEngine::PlatformSignals
{
// The platform layer installs no SIGINT or SIGTERM handler of its own: a host program owns
// its signals. Takes effect for windows made after the call.
void LeaveSignalsToHost();
}
