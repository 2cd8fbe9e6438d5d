#include "System/Graphics/ShaderProgram.h"
#include "System/Math/Mat4x4.h"
#include "System/Math/Vec3.h"

#include "Support/GlContext.h"

#include <gtest/gtest.h>

using namespace OrvaneEngine;
using namespace OrvaneTest;

namespace
{
const std::string kVertex = "#version 400 core\nlayout(location = 0) in vec3 p;\nuniform mat4 model;\n"
                            "void main() { gl_Position = model * vec4(p, 1.0); }\n";
const std::string kFragment = "#version 400 core\nuniform vec3 tint; uniform int mode; uniform float level;\n"
                              "out vec4 colour;\nvoid main() { colour = vec4(tint, level + float(mode)); }\n";
}

TEST(ShaderProgram, CompileFailuresLeaveNoProgramAndPrintTheSource)
{
    ASSERT_GL_CONTEXT();
    struct Case
    {
        const char* name;
        std::string vertex;
        std::string fragment;
        std::string reported;
    };
    const Case cases[] = {
        {"vertex", "#version 400 core\nvoid main() { broken vertex }\n", kFragment, "broken vertex"},
        {"fragment", kVertex, "#version 400 core\nvoid main() { broken fragment }\n", "broken fragment"},
    };
    for (const Case& c : cases)
    {
        ShaderProgram program;
        testing::internal::CaptureStdout();
        program.CreateShader(c.vertex, c.fragment);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(program(), 0u) << c.name;
        EXPECT_NE(output.find("Unable to compile shader"), std::string::npos) << output;
        EXPECT_NE(output.find(c.reported), std::string::npos) << output;
        EXPECT_EQ(output.find("Unable to compile shader"), output.rfind("Unable to compile shader"))
            << "one message: a failed vertex stage stops before the fragment one";
    }
}

TEST(ShaderProgram, SettersActOnTheProgramInUseAndCopiesShareIt)
{
    ASSERT_GL_CONTEXT();
    ShaderProgram program;
    EXPECT_EQ(program.GetName(), "Shaders");
    program.CreateShader(kVertex, kFragment);
    ASSERT_NE(program(), 0u);
    program.EnableShader();
    program.SetVec3("tint", Vec3(0.25f, 0.5f, 0.75f));
    program.SetInt("mode", 3);
    program.SetFloat("level", 0.5f);
    Mat4x4 model;
    model.m[3] = 7.0f;
    program.SetMat4("model", model);
    program.SetFloat("absent", 9.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "an absent name is ignored";
    EXPECT_EQ(UniformFloats(program(), "tint", 3), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(UniformInt(program(), "mode"), 3);
    EXPECT_EQ(UniformFloats(program(), "model", 16)[3], 7.0f) << "uploaded as stored, not transposed";
    program.SetBool("mode", true);
    EXPECT_EQ(UniformInt(program(), "mode"), 1);
    program.DisableShader();

    const ShaderProgram copy = program;
    EXPECT_EQ(copy(), program());
    copy.DestroyShader();
    EXPECT_FALSE(glIsProgram(program())) << "every copy names the deleted program";
}
