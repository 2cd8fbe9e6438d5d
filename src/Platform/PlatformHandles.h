#pragma once

#include <string>
#include <vector>

namespace OrvaneEngine
{
// The files dropped on the window in one drop, as the platform layer reports them. The
// window owns it and frees it after delivering the drop event.
struct DroppedFiles
{
    std::vector<std::string> paths;
};

// What a drop event carries: valid only while the window delivers that event.
using DropHandle = DroppedFiles*;
}
