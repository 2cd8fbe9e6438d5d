/*
 * Gives an effect draw its own attribute state. Create makes the GL names once, a scoped object
 * binds the array, Attribute uploads and describes each input, and DisableFrom turns off the
 * remaining slots before the draw. The destructor then unbinds, and Delete ends the names' life.
 */
#include "System/Graphics/EffectVertexArray.h"

#include "System/Graphics/Graphics.h"

#include <GL/glew.h>

namespace OrvaneEngine
{
EffectVertexArray::EffectVertexArray(unsigned vertexArray)
{
    glBindVertexArray(vertexArray);
}

EffectVertexArray::~EffectVertexArray()
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindVertexArray(0);
}

void EffectVertexArray::Attribute(unsigned index, unsigned buffer, const void* data, std::size_t count,
                                  int components)
{
    // The buffer must be bound before glVertexAttribPointer, which records the current array
    // buffer for this attribute.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * components * sizeof(float)), data,
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribDivisor(index, 0);
}

void EffectVertexArray::DisableFrom(unsigned first)
{
    // Asked once, on the first call, so a context must be current by then; 16 stands if the query
    // writes nothing.
    static const GLint limit = [] {
        GLint n = 16;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &n);
        return n;
    }();
    for (GLint i = static_cast<GLint>(first); i < limit; ++i)
    {
        glDisableVertexAttribArray(static_cast<GLuint>(i));
        glVertexAttribDivisor(static_cast<GLuint>(i), 0);
    }
}

void EffectVertexArray::Create(unsigned& vertexArray, unsigned* buffers, std::size_t count)
{
    if (vertexArray == 0)
        glGenVertexArrays(1, &vertexArray);
    for (std::size_t i = 0; i < count; ++i)
        if (buffers[i] == 0)
            glGenBuffers(1, &buffers[i]);
}

void EffectVertexArray::Delete(unsigned& vertexArray, unsigned* buffers, std::size_t count)
{
    const bool ours = Graphics::OnGLThread();
    for (std::size_t i = 0; i < count; ++i)
    {
        if (ours && buffers[i] != 0)
            glDeleteBuffers(1, &buffers[i]);
        // Zeroing even when nothing was deleted makes a second Delete harmless and lets Create
        // make new names.
        buffers[i] = 0;
    }
    if (ours && vertexArray != 0)
        glDeleteVertexArrays(1, &vertexArray);
    vertexArray = 0;
}
}
