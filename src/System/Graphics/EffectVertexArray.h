#pragma once

#include <cstddef>

namespace OrvaneEngine
{
// A draw's own vertex array, bound for the lifetime of this object: every attribute the
// draw reads is uploaded and pointed at per vertex (divisor 0), the rest are disabled, so
// no state of an earlier draw (the particles' instanced attributes) reaches it. Unbinds the
// array buffer and the vertex array at the end. GL thread only.
class EffectVertexArray
{
public:
    explicit EffectVertexArray(unsigned vertexArray);
    ~EffectVertexArray();
    EffectVertexArray(const EffectVertexArray&) = delete;
    EffectVertexArray& operator=(const EffectVertexArray&) = delete;

    // count records of components floats each into buffer (static draw), read by attribute
    // index as floats.
    void Attribute(unsigned index, unsigned buffer, const void* data, std::size_t count, int components);
    // Disables every attribute from first on.
    void DisableFrom(unsigned first);

    // Makes whichever of the vertex array and the count buffers is still 0.
    static void Create(unsigned& vertexArray, unsigned* buffers, std::size_t count);
    // Deletes them on the GL thread and sets them to 0 everywhere: off it, or with the
    // context gone, the names are not ours to delete.
    static void Delete(unsigned& vertexArray, unsigned* buffers, std::size_t count);
};
}
