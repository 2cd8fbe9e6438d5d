#pragma once

#include <string>

namespace OrvaneEngine
{
// A name that stays inside the folder it is written to: no absolute path, no drive, no
// ".." part. Sub-folders ("sub\name", "sub/name") are fine.
bool StaysInFolder(const std::string& name);
}
