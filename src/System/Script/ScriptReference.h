#pragma once

#include "Platform/LuaBind/Record.h"

#include <string>
#include <vector>

namespace OrvaneEngine
{
// The script interface's reference (docs/ScriptAPI.md) written from a registration record:
// every namespace and class in the order it was first registered, with its base and its
// entries in their order, each name once.
std::string ScriptReference(const std::vector<LuaBind::RecordEntry>& record);
}
