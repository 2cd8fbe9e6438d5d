// The game program: the engine run standalone in its own window.
#include "Core/BuildKind.h"
#include "Core/Orvane.h"
#include "Core/Window.h"
#include "Game/FrameLimit.h"
#include "Platform/IconFile.h"
#include "Platform/PlatformSignals.h"

#include <cstdlib>
#include <exception>
#include <iostream>

namespace
{
// What ends the program early says so in one line; the program then ends with 1.
template <typename Step>
bool Run(Step step)
{
    try
    {
        step();
        return true;
    }
    catch (const std::exception& e)
    {
        std::cout << "Engine Error : " << e.what() << std::endl;
    }
    catch (...)
    {
        std::cout << "Engine Error : unknown exception" << std::endl;
    }
    return false;
}
}

int main()
{
    using namespace OrvaneEngine;
    SetBuildKind(BuildKind::GameProgram);
    // Before the window: a signal closes the game as the window's close does.
    PlatformSignals::CatchCloseSignals();
    const unsigned frameLimit = ReadFrameLimit(std::getenv("ORVANE_FRAME_LIMIT"));
    bool started = false;
    bool ended = false;
    // A missing or unreadable icon leaves the window with the system's.
    IconHandle icon = IconFile::Load("icon.ico", 128);
    {
        ::Window window(nullptr, 0, 800, 600);
        window.SetWindowIcon(icon);
        Orvane root(&window);
        root.SetFrameLimit(frameLimit);
        const bool ran = Run([&] {
            // A start that fails has said why in its own line.
            started = root.StartEngine(false);
            if (!started)
                return;
            root.SetUpEngine();
            root.RunEngine();
        });
        // Termination runs whatever ended the game.
        ended = Run([&] { root.TerminateEngine(); }) && ran;
    }
    IconFile::Free(icon);
    return started && ended ? 0 : 1;
}
