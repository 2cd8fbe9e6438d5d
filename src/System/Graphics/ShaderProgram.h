#pragma once

#include <string>

namespace OrvaneEngine
{
struct Vec2;
struct Vec3;
struct Vec4;
union Mat3x3;
union Mat4x4;

// A handle to one linked GL program. Copies name the same program and never delete it;
// DestroyShader does. Uniform setters look the location up by name on every call (literal names allocate nothing) and act
// on the program that is current, so callers enable the program first. Main thread only.
class ShaderProgram
{
public:
    ShaderProgram() = default;

    unsigned operator()() const { return m_programId; }

    // Compiles both texts and links them; on a compile failure the program id is 0, on a
    // link failure the unlinked program's id stays, with the linker's message printed.
    void CreateShader(const std::string& vertexSource, const std::string& fragmentSource);
    // Reads both files from the folder the name gives. A non-empty prefix goes, after a
    // version line, in front of the fragment text only. Every failure is printed and the
    // sequence goes on; the id is set whatever the checks report. A program this handle
    // already holds is linked again in place, so copies of the handle follow it.
    void CreateShaderFromFile(const std::string& vertexFile, const std::string& fragmentFile,
                              const std::string& fragmentPrefix);

    void EnableShader() const;
    void DisableShader() const;
    // The id is kept: every copy of this handle now names a deleted program.
    void DestroyShader() const;

    void SetVec2(const char* name, const Vec2& value) const;
    void SetVec2(const char* name, float x, float y) const;
    void SetVec3(const char* name, const Vec3& value) const;
    void SetVec3(const char* name, float x, float y, float z) const;
    void SetVec4(const char* name, const Vec4& value) const;
    void SetVec4(const char* name, float x, float y, float z, float w) const;
    // Uploaded as stored, transpose flag off.
    void SetMat3(const char* name, const Mat3x3& value) const;
    void SetMat4(const char* name, const Mat4x4& value) const;
    void SetBool(const char* name, bool value) const;
    void SetInt(const char* name, int value) const;
    void SetFloat(const char* name, float value) const;

    // The same for built names.
    void SetVec2(const std::string& name, const Vec2& value) const { SetVec2(name.c_str(), value); }
    void SetVec2(const std::string& name, float x, float y) const { SetVec2(name.c_str(), x, y); }
    void SetVec3(const std::string& name, const Vec3& value) const { SetVec3(name.c_str(), value); }
    void SetVec3(const std::string& name, float x, float y, float z) const { SetVec3(name.c_str(), x, y, z); }
    void SetVec4(const std::string& name, const Vec4& value) const { SetVec4(name.c_str(), value); }
    void SetVec4(const std::string& name, float x, float y, float z, float w) const { SetVec4(name.c_str(), x, y, z, w); }
    void SetMat3(const std::string& name, const Mat3x3& value) const { SetMat3(name.c_str(), value); }
    void SetMat4(const std::string& name, const Mat4x4& value) const { SetMat4(name.c_str(), value); }
    void SetBool(const std::string& name, bool value) const { SetBool(name.c_str(), value); }
    void SetInt(const std::string& name, int value) const { SetInt(name.c_str(), value); }
    void SetFloat(const std::string& name, float value) const { SetFloat(name.c_str(), value); }

    // The GL type of an active uniform (GL_FLOAT_VEC3, GL_SAMPLER_2D, ...); 0 when the
    // program has none of that name.
    unsigned UniformType(const char* name) const;

    const std::string& GetName() const { return m_name; }

private:
    int Location(const char* name) const;

    // Also the folder that shader files are read from.
    std::string m_name = "Shaders";
    unsigned m_programId = 0;
};
}
