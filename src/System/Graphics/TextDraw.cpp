/*
 * Turns a string into textured quads and draws them in one call. DrawTextQuads lays the text out
 * and sets uniforms and atlas, then leaves upload and drawing to DrawGlyphVertices; the text
 * program must be current beforehand.
 */
#include "System/Graphics/TextDraw.h"

#include "System/Graphics/Font.h"
#include "System/Graphics/ShaderProgram.h"
#include "System/Graphics/TextLayout.h"

#include <GL/glew.h>

#include <vector>

namespace OrvaneEngine
{
void DrawGlyphVertices(unsigned buffer, const std::vector<float>& vertices)
{
    // The default vertex array: attribute 0 of whatever mesh the passes left bound stays.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // A divisor left over from instanced drawing would advance the attribute per instance and not
    // per vertex.
    glVertexAttribDivisor(0, 0);
    // Each vertex is x, y, u, v. Stride 0 means tightly packed, so 24 floats are the 6 vertices of
    // one glyph.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 4));
    glDisableVertexAttribArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void DrawTextQuads(const ShaderProgram& program, unsigned& buffer, const Font& font, std::string_view text,
                   const Mat4x4& model, const TextLook& look)
{
    if (buffer == 0)
        glGenBuffers(1, &buffer);
    // Main thread only; kept so that a frame of text allocates nothing once warm.
    static std::vector<float> vertices;
    LayoutText(font.GetGlyphs(), text, look.size, look.mode, vertices);

    // Turns row order into the column order that SetMat4 uploads.
    program.SetMat4("model", model.Transpose());
    program.SetVec4("color", look.colour);
    program.SetBool("outline", look.outline);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, font.GetTexture());
    program.SetInt("tex", 0);
    if (!vertices.empty())
        DrawGlyphVertices(buffer, vertices);
}
}
