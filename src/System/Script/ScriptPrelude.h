#pragma once

#include <string>

namespace OrvaneEngine
{
// The Lua text every new script state runs once, after the libraries, the script interface
// and the silenced print: the environment functions the engine rests on (createSubEnvironment,
// loadScriptAsMember), the save-data table Serializable and a few helpers for game scripts.
const std::string& ScriptPrelude();
}
