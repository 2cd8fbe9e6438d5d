#pragma once

#include "System/Graphics/Resource.h"

namespace OrvaneEngine
{
// A font resource; the glyph atlas comes with the renderer's resources.
class Font : public Resource
{
public:
    Font() = default;
    explicit Font(const std::string& path) : Resource(FileName(path)) {}

    void Load(const std::string&) override {}
    void Unload() override {}
};
}
