#pragma once

#include "System/Graphics/Resource.h"
#include "System/Graphics/Texture.h"

namespace OrvaneEngine
{
// A material resource; its file format comes with the renderer's resources.
class Material : public Resource
{
public:
    Material() = default;
    explicit Material(const std::string& path) : Resource(FileName(path)) {}

    void Load(const std::string&) override {}
    void Unload() override {}

    // Null when the material has no texture.
    Texture* GetTexture() const { return m_texture; }
    void SetTexture(Texture* texture) { m_texture = texture; }

private:
    Texture* m_texture = nullptr;
};
}
