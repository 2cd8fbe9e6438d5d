#pragma once

#include "System/Graphics/Resource.h"

namespace OrvaneEngine
{
// One mesh of a model; its buffers come with the renderer's resources.
class Mesh : public Resource
{
public:
    Mesh() = default;
    explicit Mesh(const std::string& path) : Resource(FileName(path)) {}

    void Load(const std::string&) override {}
    void Unload() override {}

    // The model the mesh belongs to.
    std::string const& GetModelName() const { return m_modelName; }
    void SetModelName(std::string const& name) { m_modelName = name; }

private:
    std::string m_modelName;
};
}
