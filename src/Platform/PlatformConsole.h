#pragma once

// The process's console, as far as the engine asks about it.
namespace OrvaneEngine::PlatformConsole
{
// Standard output is a terminal (the console the engine may greet), not a file or a pipe.
bool IsStandardOutputTerminal();
}
