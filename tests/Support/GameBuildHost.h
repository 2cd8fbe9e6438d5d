/*
 * Runs the engine under the game program's build kind for tests of level loading. Begin has to
 * succeed before anything else is used, except Work: the accessors and frame calls go through an
 * engine pointer that only the host's Start fills. After that, a test reaches the engine's systems
 * by reference and moves time on by playing frames.
 */
#pragma once

#include "Core/Level.h"
#include "Core/Orvane.h"
#include "System/Script/ScriptManager.h"

#include "Support/EngineHost.h"
#include "Support/ScopedBuildKind.h"

#include <filesystem>

namespace OrvaneTest
{
// The game program's engine played one frame in ("Default" loaded), with a "Levels" folder
// in its working directory, for the tests of levels as the game loads them.
class GameBuildHost
{
public:
    bool Begin()
    {
        if (!m_host.Start())
            return false;
        engine().StartGame();
        m_host.Ticks(1);
        std::filesystem::create_directories(Work() / "Levels");
        return true;
    }

    OrvaneEngine::Orvane& engine() { return *m_host.engine; }
    OrvaneEngine::ResourceManager& resources() { return engine().GetResourceManager(); }
    OrvaneEngine::Level& level() { return engine().GetGSM().GetLevel(); }
    OrvaneEngine::GameObjectFactory& factory() { return engine().GetGameObjectFactory(); }
    OrvaneEngine::Graphics& graphics() { return *engine().GetGraphics(); }
    OrvaneEngine::ScriptManager& scripts() { return *engine().GetSystem<OrvaneEngine::ScriptManager>(); }
    OrvaneEngine::AsyncOperation& operation() { return engine().GetLevelAsyncOperation(); }
    const std::filesystem::path& Work() const { return m_host.Work(); }
    void Ticks(int n) { m_host.Ticks(n); }
    template <typename Done>
    bool PlayUntil(Done done)
    {
        // Uses the host's default limit, so it gives up after 500 frames.
        return m_host.PlayUntil(done);
    }
    void Terminate() { m_host.Terminate(); }

private:
    // Declared before the host, so the build kind is set before the host is constructed and still
    // in place while its destructor terminates the engine.
    ScopedBuildKind m_kind{OrvaneEngine::BuildKind::GameProgram};
    EngineHost m_host;
};
}
