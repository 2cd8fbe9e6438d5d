#pragma once

#include "System/Graphics/Resource.h"

#include <atomic>
#include <string>
#include <thread>

namespace OrvaneTest
{
// A resource whose load waits until the test opens the gate: a load that is still running
// for as long as a test needs one.
inline std::atomic<bool> g_resourceGateOpen{false};
struct GatedResource : OrvaneEngine::Resource
{
    explicit GatedResource(const std::string& path) : Resource(FileName(path)) {}
    void Load(const std::string&) override
    {
        while (!g_resourceGateOpen.load())
            std::this_thread::yield();
    }
    void Unload() override {}
};
}
