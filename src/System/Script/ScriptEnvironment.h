#pragma once

#include "Platform/LuaBind/LuaException.h"
#include "Platform/LuaBind/LuaRef.h"

#include <exception>
#include <memory>

namespace OrvaneEngine
{
// A component's unloading of its object's environment: when the reference holds a table,
// forget() drops what the component loaded and destroy() removes the table from the state;
// a closed state has taken the table with it, so then only forget() runs. An error of
// destroy() (a script's failing metamethod) is dropped: the table goes anyway.
template <typename Forget, typename Destroy>
void UnloadEnvironment(const std::shared_ptr<LuaBind::LuaRef>& environment, Forget&& forget, Destroy&& destroy)
{
    if (!environment)
        return;
    try
    {
        if (!environment->IsTable())
            return;
    }
    catch (const LuaBind::LuaException&)
    {
        forget();
        return;
    }
    forget();
    try
    {
        destroy();
    }
    catch (const std::exception&)
    {
    }
}
}
