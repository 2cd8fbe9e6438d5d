/*
 * Compiles vertex and fragment texts, links them into the GL program a handle names, and sends
 * uniforms to it by name. The two build paths differ on failure: the one taking texts stops at the
 * first stage that does not compile, while the one taking files prints the errors and still goes
 * on to the link. Both detach and delete the stage objects after linking, since a linked program
 * no longer needs them. The setters ask for the location first and skip the upload when there is
 * none; the glUniform calls write to the current program, so EnableShader has to come before them.
 */
#include "System/Graphics/ShaderProgram.h"

#include "System/Math/Mat3x3.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/Vec2.h"
#include "System/Math/Vec3.h"
#include "System/Math/Vec4.h"

#include "Core/FileBytes.h"

#include <GL/glew.h>

#include <cstdio>
#include <iostream>

namespace OrvaneEngine
{
namespace
{
// Prints the object's log when its status (link status for "PROGRAM", compile status
// otherwise) is 0, after a line naming where the sources came from when that is given:
// the message itself names no file.
void CheckBuild(GLuint object, const char* type, const std::string& where = {})
{
    // The type text picks the query: GL has separate status and log calls for programs and
    // shaders, and using one on the other's object is a GL error.
    const bool program = std::string(type) == "PROGRAM";
    GLint status = 0;
    // Zero-filled, so it prints as an empty string if GL writes no log. GL counts the terminator
    // in the size, so a log is cut at 1023 characters.
    char log[1024] = {};
    if (program)
    {
        glGetProgramiv(object, GL_LINK_STATUS, &status);
        if (status == 0)
            glGetProgramInfoLog(object, sizeof(log), nullptr, log);
    }
    else
    {
        glGetShaderiv(object, GL_COMPILE_STATUS, &status);
        if (status == 0)
            glGetShaderInfoLog(object, sizeof(log), nullptr, log);
    }
    if (status != 0)
        return;
    if (!where.empty())
        std::cout << where << "\n";
    std::cout << (program ? "ERROR::PROGRAM_LINKING_ERROR of type: " : "ERROR::SHADER_COMPILATION_ERROR of type: ")
              << type << "\n"
              << log << "\n -- --------------------------------------------------- -- " << std::endl;
}

// Returns the object whether or not it compiled; the callers query the status and have to delete
// the object.
GLuint Compile(GLenum stage, const std::string& source)
{
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// Unlike CompileStage, this returns the object even after a failed compile, so the caller goes on
// to attach and delete it.
GLuint CompileChecked(GLenum stage, const std::string& source, const char* type, const std::string& where)
{
    const GLuint shader = Compile(stage, source);
    CheckBuild(shader, type, where);
    return shader;
}

// The shader object, or 0 after reporting why it did not compile.
GLuint CompileStage(GLenum stage, const std::string& source)
{
    const GLuint shader = Compile(stage, source);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return shader;
    std::printf("Unable to compile shader %u!\n\nSource:\n%s\n", shader, source.c_str());
    std::fflush(stdout);
    // The caller gets only 0 and could not free the object later.
    glDeleteShader(shader);
    return 0;
}
}

void ShaderProgram::CreateShader(const std::string& vertexSource, const std::string& fragmentSource)
{
    const GLuint vertex = CompileStage(GL_VERTEX_SHADER, vertexSource);
    if (vertex == 0)
    {
        m_programId = 0;
        return;
    }
    const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentSource);
    if (fragment == 0)
    {
        // The vertex stage did compile and is attached to nothing yet, so it is freed here.
        glDeleteShader(vertex);
        m_programId = 0;
        return;
    }
    // Takes a new program on each call, where CreateShaderFromFile relinks the one held; copies of
    // the handle made earlier keep the old id.
    m_programId = glCreateProgram();
    glAttachShader(m_programId, vertex);
    glAttachShader(m_programId, fragment);
    glLinkProgram(m_programId);
    CheckBuild(m_programId, "PROGRAM");
    glDetachShader(m_programId, vertex);
    glDetachShader(m_programId, fragment);
    // Detached, the objects would otherwise live as long as the context.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
}

void ShaderProgram::CreateShaderFromFile(const std::string& vertexFile, const std::string& fragmentFile,
                                         const std::string& fragmentPrefix)
{
    const std::string vertexPath = m_name + "\\" + vertexFile;
    const std::string fragmentPath = m_name + "\\" + fragmentFile;
    std::string vertexSource;
    std::string fragmentText;
    // Both reads run before either result is tested, so the message can name both files when both
    // fail.
    const bool vertexRead = ReadFileBytes(vertexPath, vertexSource);
    const bool fragmentRead = ReadFileBytes(fragmentPath, fragmentText);
    if (!vertexRead || !fragmentRead)
    {
        // One unreadable file empties both texts, so neither stage is built from a file whose
        // partner is missing.
        vertexSource.clear();
        fragmentText.clear();
        std::cout << (vertexRead ? fragmentPath : fragmentRead ? vertexPath : vertexPath + ", " + fragmentPath)
                  << "\nERROR::SHADER::FILE_NOT_SUCCESFULLY_READ" << std::endl;
    }
    // GLSL wants #version ahead of everything else, so it goes before the prefix, and a file used
    // with a prefix must not bring its own. Nothing is put between prefix and file text: a prefix
    // that closes with a directive has to end in a newline. Empty text gets no prefix, so a failed
    // read stays empty.
    const std::string fragmentSource = fragmentPrefix.empty() || fragmentText.empty()
                                           ? fragmentText
                                           : "#version 330\n" + fragmentPrefix + fragmentText;

    const GLuint vertex = CompileChecked(GL_VERTEX_SHADER, vertexSource, "VERTEX", vertexPath);
    const GLuint fragment = CompileChecked(GL_FRAGMENT_SHADER, fragmentSource, "FRAGMENT", fragmentPath);
    // Relinking the same program keeps every copy of this handle (materials, the forward
    // list) naming a live program.
    if (m_programId == 0 || glIsProgram(m_programId) == GL_FALSE)
        m_programId = glCreateProgram();
    // The previous build detached its stages, so on a relink this new pair is all the program
    // holds.
    glAttachShader(m_programId, vertex);
    glAttachShader(m_programId, fragment);
    // A successful relink resets the uniforms to their defaults and may move their locations. The
    // setters look names up on each call, so callers only have to send the values again.
    glLinkProgram(m_programId);
    CheckBuild(m_programId, "PROGRAM", vertexPath + ", " + fragmentPath);
    glDetachShader(m_programId, vertex);
    glDetachShader(m_programId, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
}

void ShaderProgram::EnableShader() const
{
    glUseProgram(m_programId);
}

void ShaderProgram::DisableShader() const
{
    glUseProgram(0);
}

void ShaderProgram::DestroyShader() const
{
    // GL only marks a program for deletion while it is current, so it is released first and can go
    // at once.
    glUseProgram(0);
    glDeleteProgram(m_programId);
}

int ShaderProgram::Location(const char* name) const
{
    // -1 for a program never built: asking GL about program 0 would raise an error.
    if (m_programId == 0)
        return -1;
    // Also -1 for a name that is not an active uniform, such as one the GLSL compiler removed as
    // unused; the setters then send nothing.
    return glGetUniformLocation(m_programId, name);
}

unsigned ShaderProgram::UniformType(const char* name) const
{
    if (m_programId == 0)
        return 0;
    // GL writes this same value for an unknown name, and starting from it gives 0 as well if the
    // call fails and writes nothing.
    GLuint index = GL_INVALID_INDEX;
    glGetUniformIndices(m_programId, 1, &name, &index);
    if (index == GL_INVALID_INDEX)
        return 0;
    GLint type = 0;
    glGetActiveUniformsiv(m_programId, 1, &index, GL_UNIFORM_TYPE, &type);
    return static_cast<unsigned>(type);
}

// Passes the address of x as the start of an array, so x and y must be adjacent floats; the Vec3
// and Vec4 forms need the same layout.
void ShaderProgram::SetVec2(const char* name, const Vec2& value) const
{
    if (const int at = Location(name); at >= 0)
        glUniform2fv(at, 1, &value.x);
}

void ShaderProgram::SetVec2(const char* name, float x, float y) const
{
    if (const int at = Location(name); at >= 0)
        glUniform2f(at, x, y);
}

void ShaderProgram::SetVec3(const char* name, const Vec3& value) const
{
    if (const int at = Location(name); at >= 0)
        glUniform3fv(at, 1, &value.x);
}

void ShaderProgram::SetVec3(const char* name, float x, float y, float z) const
{
    if (const int at = Location(name); at >= 0)
        glUniform3f(at, x, y, z);
}

void ShaderProgram::SetVec4(const char* name, const Vec4& value) const
{
    if (const int at = Location(name); at >= 0)
        glUniform4fv(at, 1, &value.x);
}

void ShaderProgram::SetVec4(const char* name, float x, float y, float z, float w) const
{
    if (const int at = Location(name); at >= 0)
        glUniform4f(at, x, y, z, w);
}

// With the transpose flag off GL reads the nine floats column by column, so a matrix in row order
// has to be transposed by the caller, as DrawTextQuads does for its 4x4 "model".
void ShaderProgram::SetMat3(const char* name, const Mat3x3& value) const
{
    if (const int at = Location(name); at >= 0)
        glUniformMatrix3fv(at, 1, GL_FALSE, value.m);
}

void ShaderProgram::SetMat4(const char* name, const Mat4x4& value) const
{
    if (const int at = Location(name); at >= 0)
        glUniformMatrix4fv(at, 1, GL_FALSE, value.m);
}

void ShaderProgram::SetBool(const char* name, bool value) const
{
    if (const int at = Location(name); at >= 0)
        glUniform1i(at, value ? 1 : 0);
}

// Serves samplers too, where the value is a texture unit index and not a texture id.
void ShaderProgram::SetInt(const char* name, int value) const
{
    if (const int at = Location(name); at >= 0)
        glUniform1i(at, value);
}

// The uniform must be a float or a bool: GL rejects this call for an int or a sampler.
void ShaderProgram::SetFloat(const char* name, float value) const
{
    if (const int at = Location(name); at >= 0)
        glUniform1f(at, value);
}
}
