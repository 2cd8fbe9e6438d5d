#pragma once

namespace OrvaneEngine
{
// Which deliverable is running. The engine is compiled once; where the game program
// behaves differently from the shared library, code asks this instead of an #ifdef,
// so one test binary covers both behaviours.
enum class BuildKind
{
    SharedLibrary, // driven tick by tick by an editor host (the default)
    GameProgram    // the standalone game
};

BuildKind GetBuildKind();
// Set once by the deliverable's entry point, before the engine starts.
void SetBuildKind(BuildKind kind);

inline bool IsGameBuild() { return GetBuildKind() == BuildKind::GameProgram; }
}
