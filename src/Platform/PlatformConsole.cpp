/*
 * Asks the operating system whether standard output is a terminal.
 */
#include "Platform/PlatformConsole.h"

#include <unistd.h>

namespace OrvaneEngine::PlatformConsole
{
bool IsStandardOutputTerminal()
{
    return isatty(STDOUT_FILENO) != 0;
}
}
