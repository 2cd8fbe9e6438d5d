// A minimal editor host: the README's host section compiled as it stands (RunEditor), with a
// scripted editor around it and a fresh working directory and home. It fails when the level
// is not there after the first played frames, when the frames do not come out as the
// buttons ask, or when the window's close request never ends the loop. Run by ctest under Xvfb.
#include "Core/Orvane.h"
#include "Core/Window.h"
#include "System/Action/ActionSystem.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace
{
namespace fs = std::filesystem;

// One object, "Player", with its transform.
const char* const kStartLevel = R"({
    "Graphics": {},
    "GameObjectFactory": {
        "NoOfElements": 1, "CapacityOfVector": 64, "NoOfPages": 1, "PageSize": 64, "FreeIndices": [],
        "GameObjects": {"Obj_1": {"ID": 0, "Enabled": true, "Name": "Player", "Tag": 0}},
        "Factory": {"Transform": {
            "NoOfElements": 1, "CapacityOfVector": 64, "NoOfPages": 1, "PageSize": 64, "FreeIndices": [],
            "Data_1": {"ID": 0, "AttachedID": 0, "Enabled": true, "Parent": null, "Child": []}}}
    }
})";

// The host's own working directory and home, with the level in it; removed at the end.
class Sandbox
{
public:
    Sandbox()
    {
        std::random_device seed;
        m_root = fs::temp_directory_path() / ("orvane-host-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(m_root / "home");
        fs::create_directories(m_root / "work" / "Levels");
        std::ofstream(m_root / "work" / "Levels" / "start.lvl") << kStartLevel;
        m_previous = fs::current_path();
        fs::current_path(m_root / "work");
        setenv("HOME", (m_root / "home").c_str(), 1);
        unsetenv("USERPROFILE");
    }
    ~Sandbox()
    {
        fs::current_path(m_previous);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

private:
    fs::path m_root;
    fs::path m_previous;
};

// The editor's buttons, pressed by a script, and its view of the scene, which records what
// the host sees. Pass n is the n-th time round the loop.
class Editor
{
public:
    static constexpr int kPause = 5, kResume = 7, kStop = 9, kPlay = 11, kClose = 13;
    // Frames played by the script: passes 1-5, 8-9 and 12-13.
    static constexpr unsigned kFrames = 9;

    void Draw(OrvaneEngine::Orvane& engine)
    {
        ++m_pass;
        m_frames = engine.GetSystem<OrvaneEngine::ActionSystem>()->GetUpdateCount();
        if (m_pass == 2)
            m_levelAfterFirstFrames = engine.GetGameObjectFactory().GetGameObjectByName("Player") != nullptr;
        if (m_pass == kClose)
        {
            // What the window manager sends when the user closes the window.
            SDL_Event close{};
            close.type = SDL_QUIT;
            SDL_PushEvent(&close);
        }
        if (m_pass > 10 * kClose)
        {
            std::puts("FAIL: the close request never ended the loop (window messages not pumped?)");
            std::exit(1);
        }
    }
    bool PlayPressed() const { return m_pass == kPlay; }
    bool PausePressed() const { return m_pass == kPause || m_pass == kResume; }
    bool StopPressed() const { return m_pass == kStop; }

    int Passes() const { return m_pass; }
    unsigned Frames() const { return m_frames; }
    bool LevelAfterFirstFrames() const { return m_levelAfterFirstFrames; }

private:
    int m_pass = 0;
    unsigned m_frames = 0;
    bool m_levelAfterFirstFrames = false;
};

// The README's host section (int RunEditor(Editor&)), taken from README.md at configure time.
#include "ReadmeHostSection.inc"
}

int main()
{
    Sandbox sandbox;
    Editor editor;
    if (RunEditor(editor) != 0)
    {
        std::puts("FAIL: the engine did not start (no window)");
        return 1;
    }
    std::printf("%d passes, %u frames, level %s after the first frames\n", editor.Passes(), editor.Frames(),
                editor.LevelAfterFirstFrames() ? "loaded" : "missing");
    const bool ok = editor.LevelAfterFirstFrames() && editor.Frames() == Editor::kFrames &&
                    editor.Passes() == Editor::kClose;
    return ok ? 0 : 1;
}
