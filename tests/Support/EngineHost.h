#pragma once

#include "Core/Orvane.h"
#include "Core/Window.h"

#include "Support/Display.h"
#include "Support/TempEngineFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace OrvaneTest
{
// The engine as the editor host drives it: a window and the root, in a fresh working
// directory and with a fresh home for the save folder.
class EngineHost
{
public:
    EngineHost() = default;
    ~EngineHost()
    {
        if (engine)
            engine->TerminateEngine();
        engine.reset();
        window.reset();
    }
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    // StartEngine and SetUpEngine; false when there is no display to open the window on.
    bool Start()
    {
        if (!HasDisplay())
            return false;
        const bool started = TryOnDisplay("engine start", [this] {
            if (engine)
                engine->TerminateEngine();
            engine.reset();
            window.reset();
            window = std::make_unique<::Window>(nullptr, 0, 800, 600);
            engine = std::make_unique<OrvaneEngine::Orvane>(window.get());
            return engine->StartEngine(false);
        });
        // Reported on standard error too: a test may be capturing standard output.
        if (!started)
            std::fprintf(stderr, "the window could not be created\n");
        EXPECT_TRUE(started) << "the window could not be created";
        if (!started)
            return false;
        // The game program's RunEngine is its whole loop: here it hands back after each frame.
        engine->SetFramesPerRun(1);
        engine->SetUpEngine();
        // The host makes the component factories once, before the first level.
        engine->GetGameObjectFactory().MakeFactories();
        return true;
    }

    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            engine->RunEngine();
    }

    // Plays frames until done() holds, at most limit of them.
    template <typename Done>
    bool PlayUntil(Done done, int limit = 500)
    {
        for (int i = 0; i < limit && !done(); ++i)
            engine->RunEngine();
        return done();
    }

    void Terminate()
    {
        engine->TerminateEngine();
    }

    const std::filesystem::path& Work() const { return m_folders.Work(); }
    const std::filesystem::path& Home() const { return m_folders.Home(); }
    void WriteFile(const std::string& relative, const std::string& text) const { m_folders.WriteFile(relative, text); }

    std::unique_ptr<::Window> window;
    std::unique_ptr<OrvaneEngine::Orvane> engine;

private:
    TempEngineFolders m_folders;
};

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}
