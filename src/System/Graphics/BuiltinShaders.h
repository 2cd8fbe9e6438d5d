#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace OrvaneEngine
{
// The renderer's twenty programs, in the order Graphics builds them.
enum class BuiltinProgram : std::size_t
{
    Present,
    Shadow,
    Particle,
    Trail,
    Text,
    Primitive,
    Blur,
    Bloom,
    Additive,
    Sky,
    Copy,
    UI,
    Line,
    Decal,
    Outline,
    DefaultShading,
    TextureShading,
    GeomPass,
    LightPass,
    Fog,
    Count
};

constexpr std::size_t kBuiltinProgramCount = static_cast<std::size_t>(BuiltinProgram::Count);

// The GLSL texts compiled into the engine. The attribute, uniform and output names are what
// the drawing code sets and binds, so they are part of the renderer's interface.
struct BuiltinProgramSource
{
    const char* name;
    const std::string& vertex;
    const std::string& fragment;
};

// Indexed by BuiltinProgram.
const std::array<BuiltinProgramSource, kBuiltinProgramCount>& BuiltinProgramSources();
const BuiltinProgramSource& GetBuiltinProgramSource(BuiltinProgram program);
}
