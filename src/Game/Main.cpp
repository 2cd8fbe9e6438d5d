// The game program: the engine run standalone in its own window.
#include "Core/BuildKind.h"
#include "Core/Orvane.h"
#include "Core/Window.h"
#include "Platform/IconFile.h"

#include <exception>
#include <iostream>

int main()
{
    using namespace OrvaneEngine;
    SetBuildKind(BuildKind::GameProgram);
    int code = 0;
    // A missing or unreadable icon leaves the window with the system's.
    IconHandle icon = IconFile::Load("icon.ico", 128);
    {
        ::Window window(nullptr, 0, 800, 600);
        window.SetWindowIcon(icon);
        Orvane root(&window);
        try
        {
            // A start that fails has said why in its own line.
            if (!root.StartEngine(false))
                code = 1;
        }
        catch (const std::exception& e)
        {
            std::cout << "Engine Error : " << e.what() << std::endl;
            code = 1;
        }
        root.TerminateEngine();
    }
    IconFile::Free(icon);
    return code;
}
