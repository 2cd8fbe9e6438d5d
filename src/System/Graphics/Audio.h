#pragma once

#include "System/Graphics/Resource.h"

namespace OrvaneEngine
{
// A sound resource; the sound itself comes with the audio work.
class Audio : public Resource
{
public:
    Audio() = default;
    explicit Audio(const std::string& path) : Resource(FileName(path)) {}

    void Load(const std::string&) override {}
    void Unload() override {}
};
}
