#pragma once

#include "System/Graphics/Resource.h"

namespace OrvaneEngine
{
// A model resource; importing comes with the renderer's resources.
class Model : public Resource
{
public:
    Model() = default;
    explicit Model(const std::string& path) : Resource(FileName(path)) {}

    void Load(const std::string&) override {}
    void Unload() override {}
};
}
