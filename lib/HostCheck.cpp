// A minimal editor host: drives libOrvaneEngine.so the way an editor does and fails when
// a tick does not come back or the engine does not stop. Run by ctest under Xvfb.
#include "Core/Orvane.h"
#include "Core/Window.h"
#include "System/Action/ActionSystem.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace
{
// The engine makes its save folder in the home folder and its data folders in the working
// directory: a check gets a fresh folder for both and leaves nothing behind.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::random_device seed;
        m_path = std::filesystem::temp_directory_path() /
                 ("orvane-host-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(m_path);
        std::filesystem::current_path(m_path);
        setenv("HOME", m_path.c_str(), 1);
        unsetenv("USERPROFILE");
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::current_path(m_path.parent_path(), ec);
        std::filesystem::remove_all(m_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    std::filesystem::path m_path;
};
}

int main()
{
    const ScratchFolder scratch;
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
