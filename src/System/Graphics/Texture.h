#pragma once

#include "System/Graphics/Resource.h"

namespace OrvaneEngine
{
// An image resource; decoding and upload come with the renderer's resources.
class Texture : public Resource
{
public:
    Texture() = default;
    explicit Texture(const std::string& path) : Resource(FileName(path)) {}

    void Load(const std::string&) override {}
    void Unload() override {}
};
}
