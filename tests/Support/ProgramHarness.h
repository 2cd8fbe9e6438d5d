#pragma once

#include "System/Graphics/BuiltinShaders.h"
#include "System/Graphics/ShaderProgram.h"

#include <GL/glew.h>
#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// What the tests of the renderer's programs draw with: float textures and targets that keep
// a program's outputs exact, vertex inputs, the vertex outputs captured before rasterising,
// and uniform setters for programs the engine does not hold. Main thread, harness context.
namespace OrvaneTest
{
// The engine's built-in program, built from its texts as the renderer builds it, once per
// test process.
OrvaneEngine::ShaderProgram& EngineProgram(OrvaneEngine::BuiltinProgram program);
// The same, made the program in use.
OrvaneEngine::ShaderProgram& UseEngineProgram(OrvaneEngine::BuiltinProgram program);

// Textures the test made, deleted when it ends.
class Textures
{
public:
    Textures() = default;
    ~Textures();
    Textures(const Textures&) = delete;
    Textures& operator=(const Textures&) = delete;

    // RGBA32F texels, rows from the bottom, clamped at the edges.
    GLuint Rgba(int width, int height, const std::vector<glm::vec4>& texels, GLint filter = GL_NEAREST);
    // One R32F channel.
    GLuint Red(int width, int height, const std::vector<float>& values);
    // A cube map of one colour on every face.
    GLuint Cube(const glm::vec4& colour);

private:
    GLuint Make(int width, int height, GLint internalFormat, GLenum format, const void* data, GLint filter);

    std::vector<GLuint> m_names;
};

// Binds a texture to unit `unit` (cube maps with cube set).
void BindTexture(int unit, GLuint texture, bool cube = false);

// An off-screen target of RGBA32F images and a float depth texture.
class FloatTarget
{
public:
    FloatTarget(int width, int height, int images = 1);
    ~FloatTarget();
    FloatTarget(const FloatTarget&) = delete;
    FloatTarget& operator=(const FloatTarget&) = delete;

    // Binds it with every image drawn to, the viewport over it, colours cleared to the
    // given value and depth to `depth`; depth test off, no blending, no culling.
    void Begin(const glm::vec4& clear = glm::vec4(0.0f), float depth = 1.0f);
    glm::vec4 Pixel(int image, int x, int y) const;
    float Depth(int x, int y) const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The centre of pixel (x, y) in clip coordinates.
    glm::vec2 Centre(int x, int y) const;

private:
    int m_width;
    int m_height;
    GLuint m_frameBuffer = 0;
    GLuint m_depth = 0;
    std::vector<GLuint> m_images;
};

// The vertex inputs of a draw.
class VertexInputs
{
public:
    VertexInputs();
    ~VertexInputs();
    VertexInputs(const VertexInputs&) = delete;
    VertexInputs& operator=(const VertexInputs&) = delete;

    VertexInputs& Floats(GLuint location, int components, const std::vector<float>& data, GLuint divisor = 0);
    VertexInputs& Ints(GLuint location, int components, const std::vector<int>& data);
    void Bind() const;

private:
    // A buffer of the bytes for the location, bound with the vertex array.
    void Upload(GLuint location, const void* data, std::size_t bytes);

    GLuint m_vao = 0;
    std::vector<GLuint> m_buffers;
};

// One of the engine's vertex texts built on its own, recording named outputs (gl_Position
// among them) for every vertex drawn; nothing is rasterised.
class VertexCapture
{
public:
    // (name, float count) of each recorded output.
    VertexCapture(const std::string& vertexSource, std::vector<std::pair<std::string, int>> outputs);
    ~VertexCapture();
    VertexCapture(const VertexCapture&) = delete;
    VertexCapture& operator=(const VertexCapture&) = delete;

    GLuint Program() const { return m_program; }
    // Per vertex, per output, its floats.
    std::vector<std::vector<std::vector<float>>> Run(const VertexInputs& inputs, GLenum mode, int vertices,
                                                     int instances = 1);

private:
    GLuint m_program = 0;
    std::vector<std::pair<std::string, int>> m_outputs;
};

// Uniform setters on the program in use, for programs that are only a GL name.
void SetUniform(GLuint program, const char* name, int value);
void SetUniform(GLuint program, const char* name, float value);
void SetUniform(GLuint program, const char* name, const glm::vec2& value);
void SetUniform(GLuint program, const char* name, const glm::vec3& value);
void SetUniform(GLuint program, const char* name, const glm::vec4& value);
void SetUniform(GLuint program, const char* name, const glm::mat3& value);
void SetUniform(GLuint program, const char* name, const glm::mat4& value);

// The first line with text in a source, without surrounding white space.
std::string FirstLine(const std::string& source);

// Near-equality of every channel, with the label in the message.
::testing::AssertionResult Near(const glm::vec4& actual, const glm::vec4& expected, float tolerance);
}
