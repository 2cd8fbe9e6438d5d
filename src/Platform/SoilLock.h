#pragma once

#include <mutex>

namespace OrvaneEngine
{
// The image library keeps global state: every call into it holds this.
std::mutex& SoilLock();
}
