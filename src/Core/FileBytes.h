#pragma once

#include <string>

namespace OrvaneEngine
{
// The whole file at an engine path, read in one go; false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string& bytes);
}
