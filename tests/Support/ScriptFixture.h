#pragma once

#include "Components/ScriptComponent.h"
#include "Core/BuildKind.h"
#include "Platform/LuaBind/LuaBind.h"
#include "System/Script/ScriptManager.h"

#include "Support/FactoryFixture.h"
#include "Support/LuaChunks.h"
#include "Support/ScopedBuildKind.h"
#include "Support/TempDirectory.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace OrvaneTest
{
// A real script manager over a factory with its pools, as the given deliverable, in a fresh
// working directory. Scripts are written to its "Scripts\" folder, where the game program
// looks, and entered in the library's script list under that folder.
class ScriptFixture : public FactoryFixture
{
protected:
    explicit ScriptFixture(OrvaneEngine::BuildKind kind = OrvaneEngine::BuildKind::SharedLibrary) : m_kind(kind)
    {
        scripts.SetGameObjectFactory(&factory);
        scripts.SetSystemEventManager(&systemEvents);
        factory.SetScriptManager(&scripts);
        scripts.InitializeSystem();
        L = scripts.GetLuaState();
    }
    // The components go while their manager is there.
    ~ScriptFixture() override { factory.ClearFactory(); }

    void WriteScript(const std::string& name, const std::string& text)
    {
        work.WriteFile("Scripts/" + name, text);
        scripts.AddScript("Scripts\\", name);
    }

    // A new object named name with a script component attached to the given scripts.
    OrvaneEngine::ScriptComponent* MakeScripted(const std::string& name, std::initializer_list<std::string> attached)
    {
        OrvaneEngine::GameObject* object = Make(name);
        object->AddComponent<OrvaneEngine::ScriptComponent>();
        OrvaneEngine::ScriptComponent* script = object->GetComponent<OrvaneEngine::ScriptComponent>();
        for (const std::string& file : attached)
            script->GetScripts().push_back(file);
        return script;
    }

    // Runs a chunk in the global environment; the error message, or "" when it ran.
    std::string Run(const std::string& code) { return OrvaneTest::RunChunk(L, code); }
    OrvaneEngine::LuaBind::LuaRef Eval(const std::string& expression) { return OrvaneTest::EvalChunk(L, expression); }
    std::string Text(const std::string& expression) { return Eval(expression).ToString(); }
    // Expressions and the tostring of their values.
    void ExpectValues(std::initializer_list<OrvaneTest::LuaCase> cases) { OrvaneTest::ExpectValues(L, cases); }

    // The message of the OEException that call throws, "" when it throws none.
    template <typename Call>
    static std::string ErrorOf(Call&& call)
    {
        try
        {
            call();
        }
        catch (const OrvaneEngine::OEException& e)
        {
            return e.what();
        }
        return "";
    }

    ScopedBuildKind m_kind;
    OrvaneTest::TempDirectory work{true};
    OrvaneEngine::ScriptManager scripts;
    lua_State* L = nullptr;
};

// The same over both deliverables.
class BothBuilds : public ScriptFixture, public ::testing::WithParamInterface<OrvaneEngine::BuildKind>
{
protected:
    BothBuilds() : ScriptFixture(GetParam()) {}
    bool Game() const { return GetParam() == OrvaneEngine::BuildKind::GameProgram; }
};

inline std::string BuildName(const ::testing::TestParamInfo<OrvaneEngine::BuildKind>& info)
{
    return info.param == OrvaneEngine::BuildKind::GameProgram ? "Game" : "Library";
}
}
