#pragma once

#include "Support/EngineHost.h"
#include "Support/LuaChunks.h"
#include "Support/ScriptFixture.h"

#include "System/Script/ScriptManager.h"

#include <gtest/gtest.h>

#include <string>

namespace OrvaneTest
{
// A played engine, as the given deliverable, one frame in; chunks run in its Lua state.
class PlayedEngineFixture : public ::testing::TestWithParam<OrvaneEngine::BuildKind>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Start()) << "these tests need the test script's X server";
        host.engine->StartGame();
        host.Ticks(1);
        L = host.engine->GetSystem<OrvaneEngine::ScriptManager>()->GetLuaState();
    }
    bool Game() const { return GetParam() == OrvaneEngine::BuildKind::GameProgram; }
    std::string Run(const std::string& code) { return RunChunk(L, code); }
    std::string Text(const std::string& expression) { return EvalChunk(L, expression).ToString(); }

    ScopedBuildKind m_kind{GetParam()};
    EngineHost host;
    lua_State* L = nullptr;
};
}
