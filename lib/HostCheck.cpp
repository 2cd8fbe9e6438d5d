// A minimal editor host: drives libOrvaneEngine.so the way an editor does and fails when
// a tick does not come back or the engine does not stop. Run by ctest under Xvfb.
#include "Core/Orvane.h"
#include "Core/Window.h"
#include "System/Action/ActionSystem.h"

#include <cstdio>

int main()
{
    Window window(nullptr, 0, 800, 600);
    OrvaneEngine::Orvane engine(&window);
    if (!engine.StartEngine(false))
    {
        std::puts("no window: skipped");
        return 77;
    }
    engine.SetUpEngine();
    engine.GetGameObjectFactory().MakeFactories();
    for (int i = 0; i < 5; ++i)
        engine.RunEngine();
    engine.StartGame();
    for (int i = 0; i < 10; ++i)
        engine.RunEngine();
    engine.PauseGame();
    engine.RunEngine();
    engine.StopGame();
    const unsigned frames = engine.GetSystem<OrvaneEngine::ActionSystem>()->GetUpdateCount();
    engine.TerminateEngine();
    std::printf("%u frames\n", frames);
    return frames == 10 ? 0 : 1;
}
