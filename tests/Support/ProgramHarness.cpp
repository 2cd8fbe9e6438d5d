#include "Support/ProgramHarness.h"

#include <glm/gtc/type_ptr.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace OrvaneTest
{
namespace
{
// Textures are made on a unit of their own, so that making one never unbinds what a
// test has bound for a draw.
constexpr GLenum kMakingUnit = GL_TEXTURE31;

void Parameters(GLenum target, GLint filter)
{
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
}
}

OrvaneEngine::ShaderProgram& UseEngineProgram(OrvaneEngine::BuiltinProgram program)
{
    OrvaneEngine::ShaderProgram& p = EngineProgram(program);
    p.EnableShader();
    return p;
}

OrvaneEngine::ShaderProgram& EngineProgram(OrvaneEngine::BuiltinProgram program)
{
    static std::array<OrvaneEngine::ShaderProgram, OrvaneEngine::kBuiltinProgramCount> programs;
    OrvaneEngine::ShaderProgram& built = programs[static_cast<std::size_t>(program)];
    if (built() == 0)
    {
        const OrvaneEngine::BuiltinProgramSource& source = OrvaneEngine::GetBuiltinProgramSource(program);
        built.CreateShader(source.vertex, source.fragment);
    }
    return built;
}

Textures::~Textures()
{
    if (!m_names.empty())
        glDeleteTextures(static_cast<GLsizei>(m_names.size()), m_names.data());
}

GLuint Textures::Make(int width, int height, GLint internalFormat, GLenum format, const void* data, GLint filter)
{
    glActiveTexture(kMakingUnit);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_FLOAT, data);
    Parameters(GL_TEXTURE_2D, filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    m_names.push_back(name);
    return name;
}

GLuint Textures::Rgba(int width, int height, const std::vector<glm::vec4>& texels, GLint filter)
{
    return Make(width, height, GL_RGBA32F, GL_RGBA, texels.data(), filter);
}

GLuint Textures::Red(int width, int height, const std::vector<float>& values)
{
    return Make(width, height, GL_R32F, GL_RED, values.data(), GL_NEAREST);
}

GLuint Textures::Cube(const glm::vec4& colour)
{
    glActiveTexture(kMakingUnit);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    for (int face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT,
                     glm::value_ptr(colour));
    Parameters(GL_TEXTURE_CUBE_MAP, GL_NEAREST);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glActiveTexture(GL_TEXTURE0);
    m_names.push_back(name);
    return name;
}

void BindTexture(int unit, GLuint texture, bool cube)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE0);
}

FloatTarget::FloatTarget(int width, int height, int images) : m_width(width), m_height(height)
{
    glGenFramebuffers(1, &m_frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    m_images.resize(images);
    glGenTextures(images, m_images.data());
    std::vector<GLenum> buffers;
    for (int i = 0; i < images; ++i)
    {
        glBindTexture(GL_TEXTURE_2D, m_images[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
        Parameters(GL_TEXTURE_2D, GL_NEAREST);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, m_images[i], 0);
        buffers.push_back(GL_COLOR_ATTACHMENT0 + i);
    }
    glGenTextures(1, &m_depth);
    glBindTexture(GL_TEXTURE_2D, m_depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, width, height, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    Parameters(GL_TEXTURE_2D, GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_depth, 0);
    glDrawBuffers(images, buffers.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

FloatTarget::~FloatTarget()
{
    glDeleteFramebuffers(1, &m_frameBuffer);
    glDeleteTextures(static_cast<GLsizei>(m_images.size()), m_images.data());
    glDeleteTextures(1, &m_depth);
}

void FloatTarget::Begin(const glm::vec4& clear, float depth)
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
    glViewport(0, 0, m_width, m_height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClearDepth(depth);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearDepth(1.0);
}

glm::vec4 FloatTarget::Pixel(int image, int x, int y) const
{
    glm::vec4 pixel(0.0f);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frameBuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0 + image);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, glm::value_ptr(pixel));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return pixel;
}

float FloatTarget::Depth(int x, int y) const
{
    float depth = 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_frameBuffer);
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return depth;
}

glm::vec2 FloatTarget::Centre(int x, int y) const
{
    return {(x + 0.5f) / m_width * 2.0f - 1.0f, (y + 0.5f) / m_height * 2.0f - 1.0f};
}

VertexInputs::VertexInputs()
{
    glGenVertexArrays(1, &m_vao);
}

VertexInputs::~VertexInputs()
{
    glDeleteVertexArrays(1, &m_vao);
    if (!m_buffers.empty())
        glDeleteBuffers(static_cast<GLsizei>(m_buffers.size()), m_buffers.data());
}

void VertexInputs::Upload(GLuint location, const void* data, std::size_t bytes)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    m_buffers.push_back(buffer);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    glEnableVertexAttribArray(location);
}

VertexInputs& VertexInputs::Floats(GLuint location, int components, const std::vector<float>& data, GLuint divisor)
{
    Upload(location, data.data(), data.size() * sizeof(float));
    glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, 0, nullptr);
    glVertexAttribDivisor(location, divisor);
    glBindVertexArray(0);
    return *this;
}

VertexInputs& VertexInputs::Ints(GLuint location, int components, const std::vector<int>& data)
{
    Upload(location, data.data(), data.size() * sizeof(int));
    glVertexAttribIPointer(location, components, GL_INT, 0, nullptr);
    glBindVertexArray(0);
    return *this;
}

void VertexInputs::Bind() const
{
    glBindVertexArray(m_vao);
}

VertexCapture::VertexCapture(const std::string& vertexSource, std::vector<std::pair<std::string, int>> outputs)
    : m_outputs(std::move(outputs))
{
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    const char* text = vertexSource.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    m_program = glCreateProgram();
    glAttachShader(m_program, shader);
    std::vector<const char*> names;
    for (const auto& output : m_outputs)
        names.push_back(output.first.c_str());
    glTransformFeedbackVaryings(m_program, static_cast<GLsizei>(names.size()), names.data(), GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(m_program);
    glDeleteShader(shader);
    GLint linked = 0;
    glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        char log[2048] = {};
        glGetProgramInfoLog(m_program, sizeof(log), nullptr, log);
        ADD_FAILURE() << "vertex capture does not link: " << log;
    }
}

VertexCapture::~VertexCapture()
{
    glDeleteProgram(m_program);
}

std::vector<std::vector<std::vector<float>>> VertexCapture::Run(const VertexInputs& inputs, GLenum mode, int vertices,
                                                                int instances)
{
    int stride = 0;
    for (const auto& output : m_outputs)
        stride += output.second;
    const int count = vertices * instances;
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, static_cast<GLsizeiptr>(count * stride * sizeof(float)), nullptr,
                 GL_STATIC_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
    glEnable(GL_RASTERIZER_DISCARD);
    inputs.Bind();
    glBeginTransformFeedback(mode);
    glDrawArraysInstanced(mode, 0, vertices, instances);
    glEndTransformFeedback();
    glDisable(GL_RASTERIZER_DISCARD);
    glBindVertexArray(0);
    std::vector<float> raw(static_cast<std::size_t>(count * stride));
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, static_cast<GLsizeiptr>(raw.size() * sizeof(float)),
                       raw.data());
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    glDeleteBuffers(1, &buffer);

    std::vector<std::vector<std::vector<float>>> result(count);
    for (int v = 0; v < count; ++v)
    {
        const float* at = raw.data() + static_cast<std::size_t>(v * stride);
        for (const auto& output : m_outputs)
        {
            result[v].emplace_back(at, at + output.second);
            at += output.second;
        }
    }
    return result;
}

void SetUniform(GLuint program, const char* name, int value)
{
    glUniform1i(glGetUniformLocation(program, name), value);
}

void SetUniform(GLuint program, const char* name, float value)
{
    glUniform1f(glGetUniformLocation(program, name), value);
}

void SetUniform(GLuint program, const char* name, const glm::vec2& value)
{
    glUniform2fv(glGetUniformLocation(program, name), 1, glm::value_ptr(value));
}

void SetUniform(GLuint program, const char* name, const glm::vec3& value)
{
    glUniform3fv(glGetUniformLocation(program, name), 1, glm::value_ptr(value));
}

void SetUniform(GLuint program, const char* name, const glm::vec4& value)
{
    glUniform4fv(glGetUniformLocation(program, name), 1, glm::value_ptr(value));
}

void SetUniform(GLuint program, const char* name, const glm::mat3& value)
{
    glUniformMatrix3fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(value));
}

void SetUniform(GLuint program, const char* name, const glm::mat4& value)
{
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(value));
}

std::string FirstLine(const std::string& source)
{
    std::istringstream lines(source);
    std::string line;
    while (std::getline(lines, line))
    {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        const auto last = line.find_last_not_of(" \t\r");
        return line.substr(first, last - first + 1);
    }
    return {};
}

::testing::AssertionResult Near(const glm::vec4& actual, const glm::vec4& expected, float tolerance)
{
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ") vs ("
                   << expected.x << ", " << expected.y << ", " << expected.z << ", " << expected.w << ")";
    return ::testing::AssertionSuccess();
}
}
