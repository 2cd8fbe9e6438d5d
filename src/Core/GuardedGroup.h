#pragma once

#include "Core/Json.h"

#include <nlohmann/json.hpp>

namespace OrvaneEngine
{
// Settings that have defaults are read in groups: a document error anywhere in read (a
// missing key, a wrong type) gives the whole group its defaults and loading goes on.
// True when the group was read.
template <typename Read, typename Defaults>
bool ReadGuardedGroup(Read&& read, Defaults&& defaults)
{
    try
    {
        read();
        return true;
    }
    catch (const json::exception&)
    {
        defaults();
        return false;
    }
}
}
